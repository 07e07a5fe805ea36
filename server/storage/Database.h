#pragma once
// One connection to the server's storage: an SQLite file (WAL mode, foreign keys on) or a
// PostgreSQL database with PostGIS, chosen by the location it is opened on. Both know the
// distance function wm_distance(lat1, lng1, lat2, lng2) in metres. Tests open one on the
// server's location to check what is stored.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"
#include "server/storage/Statement.h"
#include "server/storage/StorageConnection.h"

namespace server {

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens `location` (an SQLite path, created if needed, or a postgresql:// URL) and brings
  // the schema up to date when `migrate` is set. On a failure the connection stays closed.
  platform::Result<void> Open(const std::string& location, bool migrate = true);
  bool IsOpen() const { return connection_ != nullptr; }
  SqlDialect Dialect() const { return connection_->Dialect(); }

  // A prepared statement; SQLite keeps them per connection by their text, PostgreSQL by
  // their text and the types bound.
  Statement Prepare(std::string_view sql);
  // Runs statements without parameters (schema, pragmas); never for values from a request.
  platform::Result<void> ExecScript(std::string_view sql);
  // 0 for an empty database.
  platform::Result<int> SchemaVersion();
  platform::Result<void> SetSchemaVersion(int version);

  // The few pieces of SQL the two storages write differently, in the open one's form.
  // An ORDER BY term that sorts `column` as SQLite's NOCASE does (ASCII letters folded).
  std::string CaseBlindOrder(std::string_view column) const;
  // The operator matching a LIKE pattern with ASCII letters folded.
  const char* CaseBlindLike() const { return Dialect() == SqlDialect::kPostgres ? "ILIKE" : "LIKE"; }
  // A subquery of the integers in a JSON array bound to `parameter` (written ?N), for IN (...).
  std::string IdsInJsonArray(std::string_view parameter) const;
  // The column that names a row of a table without a key of its own.
  const char* RowKey() const { return Dialect() == SqlDialect::kPostgres ? "id" : "rowid"; }

  // The SQLite connection underneath (checkpoints, backups), or null on PostgreSQL.
  sqlite3* SqliteHandle() const { return connection_ ? connection_->SqliteHandle() : nullptr; }
  StorageConnection& Connection() { return *connection_; }
  // Trades connections with `other`: a pool lends a request's connection out while the
  // request waits without it, and hands it one back later under the same object.
  void SwapConnection(Database& other) noexcept { connection_.swap(other.connection_); }

 private:
  friend class Transaction;
  platform::Result<void> Begin(std::string_view serializeOn);
  platform::Result<void> Commit();
  void Rollback();

  std::unique_ptr<StorageConnection> connection_;
};

// A write transaction that rolls back unless committed. On SQLite it takes the write lock at
// once (BEGIN IMMEDIATE), so it never fails on a lock upgrade, and writers of this process
// first queue on a mutex: SQLite's busy handler would make them sleep in growing steps and
// stretch the latency tail to seconds. On PostgreSQL writers naming the same `serializeOn`
// key (a user, a place, an e-mail) run one after the other across all server processes, so
// a rule checked by reading and then writing holds; unnamed ones share one key.
// Ok() and Commit() answer as plain flags, as they sit in chains of statement steps
// (`tx.Ok() && insert.Run() && tx.Commit()`); Error() says why the begin or the commit failed.
class Transaction {
 public:
  explicit Transaction(Database& db, std::string_view serializeOn = {});
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool Ok() const { return ok_; }
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  Database& db_;
  std::string error_;
  std::unique_lock<std::mutex> writer_;
  bool ok_ = false;
  bool done_ = false;
};

}  // namespace server
