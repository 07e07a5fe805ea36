#pragma once
// The database schema as numbered migrations, one list per storage with the same numbers;
// SQLite's user_version or PostgreSQL's schema_version table records how far a database is.
#include "platform/engine/Result.h"

namespace server {

class Database;

class Schema {
 public:
  static constexpr int kVersion = 9;
  // Applies every migration newer than the file's version, each in its own transaction.
  static platform::Result<void> Migrate(Database& db);
};

}  // namespace server
