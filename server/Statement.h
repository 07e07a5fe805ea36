#pragma once
// One prepared SQLite statement with bound parameters; every value reaches SQL this way.
// It is borrowed from the connection's StatementCache and handed back reset when done.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/StatementCache.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class Statement {
 public:
  Statement(sqlite3* db, StatementCache& cache, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  bool Ok() const { return stmt_ != nullptr; }
  const std::string& Error() const { return error_; }

  // Parameters are numbered from 1, as in SQLite.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& BindNull(int index);
  Statement& Bind(int index, const std::optional<int64_t>& value);

  // True while a row is available; false at the end or on error (see Failed()).
  bool Step();
  // Runs a statement that returns no rows; true when it completed.
  bool Run();
  // Makes the statement ready to run again with new bindings (bulk inserts).
  void Reset();
  bool Failed() const { return failed_; }
  int ResultCode() const { return resultCode_; }
  bool ConstraintViolated() const;

  bool IsNull(int column) const;
  std::string Text(int column) const;
  int64_t Int(int column) const;
  double Real(int column) const;

 private:
  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementCache::Entry> entry_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
  bool failed_ = false;
  int resultCode_ = 0;
};

}  // namespace server
