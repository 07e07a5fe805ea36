#pragma once
// The storage a server test (or benchmark) runs on. By default a fresh SQLite file in its folder; with
// WAYMARK_TEST_STORAGE=postgres, a fresh schema of the PostgreSQL database that
// WAYMARK_TEST_POSTGRES names (scripts/with-postgres starts one), dropped again at the end.
#include <string>
#include <vector>

#include "platform/engine/Result.h"

namespace server::testing {

class TestStorage {
 public:
  // True when the tests of this process run on PostgreSQL.
  static bool WantsPostgres();
  // The scratch database's URL, or empty when none was given.
  static std::string PostgresUrl();

  TestStorage() = default;
  ~TestStorage();
  TestStorage(const TestStorage&) = delete;
  TestStorage& operator=(const TestStorage&) = delete;

  // The location to open: `sqliteFile`, or a new empty schema's URL on PostgreSQL. A failure
  // when PostgreSQL is asked for and cannot be had.
  platform::Result<std::string> Create(const std::string& sqliteFile);
  // A further empty schema on the same PostgreSQL database (a second storage in one test).
  platform::Result<std::string> CreatePostgresSchema();

 private:
  std::vector<std::string> schemas_;
};

}  // namespace server::testing
