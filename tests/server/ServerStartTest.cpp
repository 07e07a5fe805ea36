// A server that cannot start says why, and a failed start leaves nothing in the way of the
// next one: each unusable setting against a real server on a loopback port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"
#include "tests/server/TestStorage.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

class ServerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wm-start-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto created = storage_.Create(dir_ + "/waymark.db");
    if (!created) GTEST_SKIP() << created.error();
    location_ = *created;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  ServerOptions Options(const std::string& dataDir) const {
    ServerOptions options;
    options.port = 0;
    options.dbPath = location_;
    options.dataDir = dataDir;
    options.threads = 2;
    options.ioThreads = 1;
    return options;
  }

  std::string dir_;
  TestStorage storage_;
  std::string location_;
};

TEST_F(ServerStart, EachUnusableSettingIsRefusedWithItsReason) {
  // A running server holds a port that the next one cannot have.
  WaymarkServer holder(Options(dir_ + "/holder"));
  auto started = holder.Start();
  ASSERT_TRUE(started) << started.error();
  const int takenPort = holder.Port();
  std::ofstream(dir_ + "/a-file") << "not a folder";
  fs::create_directories(dir_ + "/outbox-blocked");
  std::ofstream(dir_ + "/outbox-blocked/outbox") << "not a folder";

  struct Case {
    const char* what;
    std::function<void(ServerOptions&)> change;
    std::string reason;
  };
  const Case cases[] = {
      {"a sender with a blank", [](ServerOptions& o) { o.smtpFrom = "no reply@localhost"; },
       "the sender address \"no reply@localhost\" is not a plain e-mail address"},
      {"a mail server of another kind", [](ServerOptions& o) { o.smtpUrl = "http://127.0.0.1:25"; },
       "the mail server address must be smtp://HOST[:PORT] or smtps://HOST[:PORT]"},
      {"a port in use", [&](ServerOptions& o) { o.port = takenPort; },
       "cannot listen on 127.0.0.1:" + std::to_string(takenPort) + ": "},
      {"a data folder that is a file", [&](ServerOptions& o) { o.dataDir = dir_ + "/a-file"; },
       "cannot create the data folder " + dir_ + "/a-file/media: "},
      {"an outbox that is a file", [&](ServerOptions& o) { o.dataDir = dir_ + "/outbox-blocked"; },
       "cannot create the mail folder " + dir_ + "/outbox-blocked/outbox: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerOptions options = Options(dir_ + "/data");
    c.change(options);
    WaymarkServer server(options);
    const platform::Result<void> refused = server.Start();
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error().find(c.reason), std::string::npos) << refused.error();
    EXPECT_EQ(server.Port(), 0);
  }
  holder.Stop();

  // Nothing of the failed starts is left holding the database or the folders.
  WaymarkServer after(Options(dir_ + "/data"));
  auto restarted = after.Start();
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_GT(after.Port(), 0);
  after.Stop();
}

// A database that a newer server has migrated is left alone, and the start says so.
TEST_F(ServerStart, ADatabaseNewerThanTheServerIsNotOpened) {
  const int newer = Schema::kVersion + 1;
  {
    Database db;
    auto opened = db.Open(location_, /*migrate=*/false);
    ASSERT_TRUE(opened) << opened.error();
    auto set = db.SetSchemaVersion(newer);
    ASSERT_TRUE(set) << set.error();
  }
  WaymarkServer server(Options(dir_ + "/data"));
  const platform::Result<void> refused = server.Start();
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error().find("schema migration failed: the database is newer (version " + std::to_string(newer) +
                                 ") than this server"),
            std::string::npos)
      << refused.error();
  Database db;
  auto opened = db.Open(location_, /*migrate=*/false);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(db.SchemaVersion().value_or(-1), newer);
}

// A demo seed the database refuses names the step and the database's own reason, not only
// that it failed.
TEST_F(ServerStart, ADemoSeedTheDatabaseRefusesSaysWhatItRefused) {
  {
    Database db;
    auto opened = db.Open(location_);
    ASSERT_TRUE(opened) << opened.error();
    auto renamed = db.ExecScript("ALTER TABLE qr_codes RENAME TO qr_codes_elsewhere");
    ASSERT_TRUE(renamed) << renamed.error();
  }
  ServerOptions options = Options(dir_ + "/data");
  options.seedDemo = true;
  WaymarkServer server(options);
  const platform::Result<void> refused = server.Start();
  EXPECT_FALSE(refused);
  const std::string step = "cannot seed the demo data: cannot insert a QR code: ";
  const size_t at = refused.error().find(step);
  ASSERT_NE(at, std::string::npos) << refused.error();
  EXPECT_NE(refused.error().find("qr_codes", at + step.size()), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace server::testing
