/*
 * Wraps one borrowed SQLite statement from preparation to return. The constructor borrows a cache
 * entry, Bind fills parameters, Step or Run executes, the column getters read the current row, and
 * the destructor hands the entry back. A failed preparation leaves stmt_ null and failed_ set, so
 * binding does nothing and Run reports false.
 */
#include "server/Statement.h"

#include <sqlite3.h>

namespace server {

Statement::Statement(sqlite3* db, StatementCache& cache, std::string_view sql) : db_(db) {
  entry_ = cache.Borrow(db, sql, error_);
  if (!entry_) {
    failed_ = true;
    return;
  }
  stmt_ = entry_->stmt;
}

Statement::~Statement() {
  if (!entry_) return;
  if (!entry_->cached) {
    sqlite3_finalize(entry_->stmt);
    entry_->stmt = nullptr;
    return;
  }
  // Back to the cache as if new: ending the run here also ends its read transaction, as
  // finalizing did, so a kept statement never pins an old snapshot of the WAL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  entry_->inUse = false;
}

// Taking entry_ leaves the source's empty, so its destructor returns early and the statement is
// handed back once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_),
      entry_(std::move(other.entry_)),
      stmt_(other.stmt_),
      error_(std::move(other.error_)),
      failed_(other.failed_),
      resultCode_(other.resultCode_) {
  other.stmt_ = nullptr;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before Step.
Statement& Statement::Bind(int index, std::string_view text) {
  if (stmt_ != nullptr) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (stmt_ != nullptr) sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (stmt_ != nullptr) sqlite3_bind_null(stmt_, index);
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<int64_t>& value) {
  return value ? Bind(index, *value) : BindNull(index);
}

bool Statement::Step() {
  if (stmt_ == nullptr) return false;
  resultCode_ = sqlite3_step(stmt_);
  if (resultCode_ == SQLITE_ROW) return true;
  if (resultCode_ != SQLITE_DONE) {
    failed_ = true;
    error_ = sqlite3_errmsg(db_);
  }
  return false;
}

bool Statement::Run() {
  while (Step()) {
  }
  return !failed_;
}

// The early return keeps failed_ set for a statement that never prepared, so a later Run still
// fails.
void Statement::Reset() {
  if (stmt_ == nullptr) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  failed_ = false;
  resultCode_ = 0;
}

// The low byte is the primary code: a unique violation may come as 2067, and 2067 & 0xff is 19,
// SQLITE_CONSTRAINT.
bool Statement::ConstraintViolated() const { return (resultCode_ & 0xff) == SQLITE_CONSTRAINT; }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// The text is fetched before its length, since fetching may convert the value and change its byte
// count. NULL gives an empty string.
std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }

}  // namespace server
