// What the server acknowledges is on disk: an SQLite commit is synced before it returns (a
// power cut must not take back a check-in or a booking the phone was told was stored).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/storage/Database.h"
#include "server/storage/Statement.h"
#include "tests/server/TestStorage.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;

TEST(Durability, SqliteCommitsAreSyncedBeforeTheyReturn) {
  if (TestStorage::WantsPostgres()) GTEST_SKIP() << "PostgreSQL syncs its commits by default";
  std::string pattern = (fs::temp_directory_path() / "wm-durable-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  {
    Database db;
    auto opened = db.Open(pattern + "/waymark.db");
    ASSERT_TRUE(opened) << opened.error();
    // WAL with FULL syncs the log at every commit; NORMAL (1) syncs only at checkpoints.
    Statement mode = db.Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
    Statement sync = db.Prepare("PRAGMA synchronous");
    ASSERT_TRUE(sync.Step());
    EXPECT_EQ(sync.Int(0), 2) << "0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA";
  }
  std::error_code ec;
  fs::remove_all(pattern, ec);
}

}  // namespace
}  // namespace server::testing
