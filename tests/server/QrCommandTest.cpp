// `waymark-server qr` writes a readable PNG QR code per place and prints id, name and text,
// from an SQLite file or from PostgreSQL (the suite's postgres. run), through the one storage
// interface.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/engine/ImageCodec.h"
#include "server/core/DemoSeed.h"
#include "server/media/MediaStore.h"
#include "server/media/QrExporter.h"
#include "server/storage/Database.h"
#include "tests/server/TestStorage.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

// Failures come back as text in parentheses instead of stopping the test, so the caller's
// comparison with the expected code prints the reason.
std::string DecodeQrPng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const auto image = platform::DecodeImage(bytes);
  if (!image) return "(undecodable png: " + image.error() + ")";
  // The view borrows the decoded pixels, so image has to outlive it. RGBX steps four bytes per
  // pixel and ignores the fourth.
  ZXing::ImageView view(image->rgba.data(), image->width, image->height, ZXing::ImageFormat::RGBX);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  ZXing::Result result = ZXing::ReadBarcode(view, hints);
  return result.isValid() ? result.text() : std::string("(no code)");
}

class QrCommandTest : public ::testing::Test {
 protected:
  // Folder, storage, seed and expected rows depend on each other in this order. The database and
  // media objects are locals, gone before a test lets the export open the same location.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wm-qr-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto created = storage_.Create(dir_ + "/waymark.db");
    if (!created) GTEST_SKIP() << created.error();
    location_ = *created;
    Database db;
    auto dbOpened = db.Open(location_);
    ASSERT_TRUE(dbOpened) << dbOpened.error();
    MediaStore media;
    const auto opened = media.Open(dir_ + "/data");
    ASSERT_TRUE(opened) << opened.error();
    const auto seeded = DemoSeed::SeedIfEmpty(db, media, std::chrono::system_clock::now());
    ASSERT_TRUE(seeded) << seeded.error();
    // Ids are kept as text so that they can be looked up just as they are printed. The map has one
    // entry per place: a second code for a place would replace the first.
    Statement st = db.Prepare("SELECT p.id, p.name, q.code FROM places p JOIN qr_codes q ON q.place_id = p.id");
    while (st.Step()) expected_[std::to_string(st.Int(0))] = {st.Text(1), st.Text(2)};
  }
  // Runs after a skipped or failed SetUp too. The error_code form keeps a failed removal from
  // throwing.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Splits each line at its first two tabs. In "7\tGiza\tabc" they stand at 1 and 6, so the id is
  // "7", the name is the 4 characters from 2, and the text is all from 7 on.
  void CheckOutput(const std::string& output, const fs::path& outDir) {
    std::istringstream lines(output);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
      ++count;
      size_t tab1 = line.find('\t');
      // With no tab at all, tab1 is npos and tab1 + 1 wraps to 0; the second search then fails as
      // well, so one check of tab2 covers both tabs.
      size_t tab2 = line.find('\t', tab1 + 1);
      ASSERT_NE(tab2, std::string::npos) << line;
      std::string id = line.substr(0, tab1);
      // This has to stop the check before expected_[id] is used, because operator[] would add an
      // empty entry for an unknown id and change the size compared at the end.
      ASSERT_EQ(expected_.count(id), 1u) << line;
      EXPECT_EQ(line.substr(tab1 + 1, tab2 - tab1 - 1), expected_[id].first);
      EXPECT_EQ(line.substr(tab2 + 1), expected_[id].second);
      EXPECT_EQ(DecodeQrPng(outDir / ("place_" + id + ".png")), expected_[id].second);
    }
    EXPECT_EQ(count, expected_.size());
    // The fixed number keeps an empty seed with empty output from passing as 0 equal to 0.
    EXPECT_EQ(count, 32u);
  }
  std::string dir_;
  TestStorage storage_;
  std::string location_;  // the SQLite file in dir_, or a scratch PostgreSQL schema's URL
  std::map<std::string, std::pair<std::string, std::string>> expected_;
};

TEST_F(QrCommandTest, ExportWritesADecodablePngPerPlace) {
  std::ostringstream out;
  const auto exported = QrExporter::Export(location_, dir_ + "/qr", out);
  ASSERT_TRUE(exported) << exported.error();
  CheckOutput(out.str(), dir_ + "/qr");
}

TEST_F(QrCommandTest, TheBinarysSubcommandPrintsOneLinePerPlace) {
  // Executables land in <build>/bin and this test in <build>/tests when the variable is unset.
  const char* binDir = std::getenv("WAYMARK_BIN_DIR");
  std::error_code ec;
  fs::path dir =
      binDir != nullptr ? fs::path(binDir) : fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin";
  fs::path binary = dir / "waymark-server";
  if (!fs::exists(binary)) GTEST_SKIP() << binary << " is not built";
  // The quotes keep the shell from acting on characters such as & or ? in a database URL.
  std::string command = binary.string() + " qr --db '" + location_ + "' --out '" + dir_ + "/cli'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The output is read to its end first, so the child cannot block on a full pipe. The status is 0
  // only after a normal exit with code 0.
  EXPECT_EQ(pclose(pipe), 0);
  CheckOutput(output, dir_ + "/cli");
}

// Nothing to export is an error that says so, and the export creates nothing: no SQLite file
// for a mistyped path, no schema in an empty database.
TEST_F(QrCommandTest, NoDatabaseIsAnErrorAndCreatesNone) {
  auto created = storage_.Create(dir_ + "/empty.db");
  ASSERT_TRUE(created) << created.error();
  const std::string emptyStorage = *created;
  // SQLite needs a real zero-byte file here, or this case would be the same as the path with no
  // file.
  if (!TestStorage::WantsPostgres()) std::ofstream(dir_ + "/empty.db").flush();
  struct Case {
    const char* name;
    std::string location;
  };
  const Case cases[] = {
      {"a path with no file", dir_ + "/absent.db"},
      {"an empty storage", emptyStorage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    const auto exported = QrExporter::Export(c.location, dir_ + "/qr", out);
    EXPECT_FALSE(exported);
    EXPECT_NE(exported.error().find("database at"), std::string::npos) << exported.error();
    EXPECT_TRUE(out.str().empty()) << out.str();
  }
  EXPECT_FALSE(fs::exists(dir_ + "/absent.db"));
  Database empty;
  // Opened without migrating, since a migration here would itself create the schema whose absence
  // is checked. The -1 below keeps an unreadable version from passing as version 0.
  auto opened = empty.Open(emptyStorage, /*migrate=*/false);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(empty.SchemaVersion().value_or(-1), 0);
}

}  // namespace
}  // namespace server::testing
