#pragma once
// The database schema as numbered migrations; PRAGMA user_version records how far a file is.
#include <string>

namespace server {

class Database;

class Schema {
 public:
  static constexpr int kVersion = 4;
  // Applies every migration newer than the file's version, each in its own transaction.
  static bool Migrate(Database& db, std::string& error);
};

}  // namespace server
