#pragma once
// The database schema as numbered migrations, one list per storage with the same numbers;
// SQLite's user_version or PostgreSQL's schema_version table records how far a database is.
#include <string>

namespace server {

class Database;

class Schema {
 public:
  static constexpr int kVersion = 9;
  // Applies every migration newer than the file's version, each in its own transaction.
  static bool Migrate(Database& db, std::string& error);
};

}  // namespace server
