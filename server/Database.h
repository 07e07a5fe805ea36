#pragma once
// One SQLite connection to the server's database, in WAL mode with foreign keys on and the
// distance function registered. Tests open one on the server's file to check what is stored.
#include <mutex>
#include <string>
#include <string_view>

#include "server/Statement.h"
#include "server/StatementCache.h"

struct sqlite3;

namespace server {

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creating if needed) and brings the schema up to date when `migrate` is set.
  bool Open(const std::string& path, bool migrate = true);
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Error() const { return error_; }

  // A statement from this connection's cache: the same text is parsed once per connection.
  Statement Prepare(std::string_view sql);
  // Runs statements without parameters (schema, pragmas); never for values from a request.
  bool ExecScript(std::string_view sql);
  int64_t LastInsertId() const;
  int SchemaVersion();

  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  StatementCache statements_;  // cleared before db_ closes
  std::string error_;
};

// A write transaction that takes the write lock at once (BEGIN IMMEDIATE), so it never fails
// on a lock upgrade. Writers of this process first queue on a mutex: SQLite's busy handler
// would make them sleep in growing steps and stretch the latency tail to seconds. Rolls back
// unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Ok() const { return ok_; }
  bool Commit();

 private:
  Database& db_;
  std::unique_lock<std::mutex> writer_;
  bool ok_ = false;
  bool done_ = false;
};

}  // namespace server
