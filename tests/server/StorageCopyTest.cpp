// The operator's storage commands called as the binary calls them: an SQLite file with the
// demo data imported into an empty storage (an SQLite file, or PostgreSQL under
// scripts/with-postgres), and the imports that must be refused before anything is copied.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "server/core/DemoSeed.h"
#include "server/media/MediaStore.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"
#include "server/storage/StorageCopy.h"
#include "tests/server/TestStorage.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

int64_t Count(Database& db, const std::string& table) {
  Statement st = db.Prepare("SELECT COUNT(*) FROM " + table);
  return st.Step() ? st.Int(0) : -1;
}

class StorageCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wm-copy-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto created = storage_.Create(dir_ + "/target.db");
    if (!created) GTEST_SKIP() << created.error();
    target_ = *created;
    source_ = dir_ + "/source.db";
    Database db;
    auto opened = db.Open(source_);
    ASSERT_TRUE(opened) << opened.error();
    MediaStore media;
    const auto mediaOpened = media.Open(dir_ + "/data");
    ASSERT_TRUE(mediaOpened) << mediaOpened.error();
    const auto seeded = DemoSeed::SeedIfEmpty(db, media, std::chrono::system_clock::now());
    ASSERT_TRUE(seeded) << seeded.error();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string dir_;
  TestStorage storage_;
  std::string target_;
  std::string source_;
};

TEST_F(StorageCopyTest, TheDemoDataMovesWholeIntoAMigratedStorage) {
  std::ostringstream migrated;
  const auto migration = StorageCopy::Migrate(target_, migrated);
  ASSERT_TRUE(migration) << migration.error();
  EXPECT_NE(migrated.str().find(": schema version " + std::to_string(Schema::kVersion) + "\n"), std::string::npos)
      << migrated.str();

  std::ostringstream out;
  const auto imported = StorageCopy::Import(source_, target_, out);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_NE(out.str().find("places\t32\t32\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("DIFFERENT"), std::string::npos) << out.str();
  Database source, target;
  auto sourceOpened = source.Open(source_);
  ASSERT_TRUE(sourceOpened) << sourceOpened.error();
  auto targetOpened = target.Open(target_);
  ASSERT_TRUE(targetOpened) << targetOpened.error();
  for (const char* table : {"users", "categories", "places", "qr_codes", "collectibles"}) {
    EXPECT_EQ(Count(target, table), Count(source, table)) << table;
  }
  // New rows get ids after the imported ones.
  Statement st = target.Prepare(
      "INSERT INTO categories (name, dark_image, light_image) VALUES ('New', '', '') "
      "RETURNING id");
  ASSERT_TRUE(st.Step()) << st.Error();
  EXPECT_GT(st.Int(0), Count(source, "categories"));
}

TEST_F(StorageCopyTest, ImportsThatWouldNotCopyWholeAreRefusedBeforeCopying) {
  const std::string older = dir_ + "/older.db";
  {
    Database db;
    auto opened = db.Open(older, /*migrate=*/false);
    ASSERT_TRUE(opened) << opened.error();
    auto set = db.SetSchemaVersion(Schema::kVersion - 1);
    ASSERT_TRUE(set) << set.error();
  }
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string reason;
  };
  const Case cases[] = {
      {"from PostgreSQL", "postgresql://localhost/waymark", target_, "--from names an SQLite file"},
      {"from an older file", older, target_,
       older + " is at schema version " + std::to_string(Schema::kVersion - 1) + ", this server's is " +
           std::to_string(Schema::kVersion) + ": run `waymark-server migrate --db " + older + "` first"},
      {"into a storage with rows", source_, source_,
       "the target already holds rows in users: import only into an empty database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    const auto imported = StorageCopy::Import(c.from, c.to, out);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), c.reason);
  }
  Database target;
  auto opened = target.Open(target_);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(Count(target, "places"), 0);
}

}  // namespace
}  // namespace server::testing
