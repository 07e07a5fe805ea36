#pragma once
// What each storage (an SQLite file, a PostgreSQL database) implements for one connection.
// Database wraps one of these; nothing else in the server sees which it is.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"
#include "server/storage/Statement.h"

struct sqlite3;

namespace server {

enum class SqlDialect { kSqlite, kPostgres };

class StorageConnection {
 public:
  virtual ~StorageConnection() = default;
  virtual SqlDialect Dialect() const = 0;
  // A prepared statement; a failure when the SQL does not compile.
  virtual platform::Result<std::unique_ptr<StatementBackend>> Prepare(std::string_view sql) = 0;
  virtual platform::Result<void> ExecScript(std::string_view sql) = 0;
  // 0 for an empty database.
  virtual platform::Result<int> SchemaVersion() = 0;
  virtual platform::Result<void> SetSchemaVersion(int version) = 0;
  // Opens a write transaction. Writers that name the same `serializeOn` key run one after
  // the other, across every process sharing the storage; SQLite serializes all writers.
  virtual platform::Result<void> Begin(std::string_view serializeOn) = 0;
  virtual platform::Result<void> Commit() = 0;
  virtual void Rollback() = 0;
  virtual sqlite3* SqliteHandle() const { return nullptr; }
  // The link to a database server is gone; the connection is of no further use.
  virtual bool Broken() const { return false; }
};

// The storage a location names: a postgresql:// (or postgres://) URL, else an SQLite file path.
bool IsPostgresLocation(std::string_view location);
// The location as it may be logged and shown: a URL's password is left out.
std::string PrintableLocation(std::string_view location);
platform::Result<std::unique_ptr<StorageConnection>> OpenSqliteConnection(const std::string& path);
platform::Result<std::unique_ptr<StorageConnection>> OpenPostgresConnection(const std::string& url);

}  // namespace server
