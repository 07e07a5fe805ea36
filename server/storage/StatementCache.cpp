#include "server/storage/StatementCache.h"

#include <sqlite3.h>

namespace server {

void StatementCache::Clear() {
  for (auto& [sql, entry] : entries_) {
    if (entry->inUse) {
      entry->cached = false;
    } else {
      sqlite3_finalize(entry->stmt);
      entry->stmt = nullptr;
    }
  }
  entries_.clear();
}

platform::Result<std::shared_ptr<StatementCache::Entry>> StatementCache::Borrow(sqlite3* db, std::string_view sql) {
  auto it = entries_.find(sql);
  if (it != entries_.end() && !it->second->inUse) {
    it->second->inUse = true;
    return it->second;
  }
  // Persistent: SQLite then keeps the statement's memory out of its small lookaside pool, which
  // short-lived statements need.
  bool keep = it == entries_.end() && entries_.size() < kMaxStatements;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0, &stmt,
                         nullptr) != SQLITE_OK) {
    platform::Failure failure(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return failure;
  }
  if (stmt == nullptr) keep = false;  // only blanks or comments: nothing to keep
  auto entry = std::make_shared<Entry>(Entry{stmt, true, keep});
  if (keep) entries_.emplace(std::string(sql), entry);
  return entry;
}

}  // namespace server
