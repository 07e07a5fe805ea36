#pragma once
// The database schema as numbered migrations, one list per storage with the same numbers;
// SQLite's user_version or PostgreSQL's schema_version table records how far a database is.
#include "platform/engine/Result.h"

namespace server {

class StorageConnection;

class Schema {
 public:
  static constexpr int kVersion = 9;
  // Applies every migration newer than the storage's version, each in its own transaction.
  // It works on the bare connection, before a Database wraps it, so that the schema depends
  // only on what a storage implements.
  static platform::Result<void> Migrate(StorageConnection& db);
};

}  // namespace server
