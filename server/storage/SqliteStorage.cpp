// The embedded storage: one SQLite file in WAL mode, its statements kept per connection.
#include <sqlite3.h>

#include "server/geo/GeoMath.h"
#include "server/storage/StatementCache.h"
#include "server/storage/StorageConnection.h"

namespace server {
namespace {

// Registered for four arguments, two points as HaversineMetres takes them. A NULL in any of them
// makes the result NULL, as with SQL's own operators; without the check sqlite3_value_double would
// read NULL as 0.0 and give a distance to a place nobody stored.
void DistanceFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_null(context);
      return;
    }
  }
  sqlite3_result_double(context, HaversineMetres(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]),
                                                 sqlite3_value_double(argv[2]), sqlite3_value_double(argv[3])));
}

// Borrowed from the connection's StatementCache and handed back reset when done.
class SqliteStatement final : public StatementBackend {
 public:
  // stmt_ is null when the SQL held only blanks or comments; the binds, Step and Reset test for
  // that.
  SqliteStatement(sqlite3* db, std::shared_ptr<StatementCache::Entry> entry)
      : db_(db), entry_(std::move(entry)), stmt_(entry_->stmt) {}

  ~SqliteStatement() override {
    // Not in the cache: it was prepared for a single use, or Clear() ran while it was borrowed.
    // Nobody else will finalize it then.
    if (!entry_->cached) {
      sqlite3_finalize(entry_->stmt);
      entry_->stmt = nullptr;
      return;
    }
    // Back to the cache as if new: ending the run here also ends its read transaction, as
    // finalizing did, so a kept statement never pins an old snapshot of the WAL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // Last, because Borrow may lend the entry again as soon as this is false.
    entry_->inUse = false;
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  void BindText(int index, std::string_view text) override {
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's text may go away before Step.
    if (stmt_ != nullptr) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, int64_t value) override {
    if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
  }
  void BindReal(int index, double value) override {
    if (stmt_ != nullptr) sqlite3_bind_double(stmt_, index, value);
  }
  void BindNull(int index) override {
    if (stmt_ != nullptr) sqlite3_bind_null(stmt_, index);
  }

  // An empty statement ends at once without counting as failed, so Statement::Run reports success
  // for it.
  bool Step() override {
    if (stmt_ == nullptr) return false;
    resultCode_ = sqlite3_step(stmt_);
    if (resultCode_ == SQLITE_ROW) return true;
    if (resultCode_ != SQLITE_DONE) {
      failed_ = true;
      // Copied now, since the next call on the connection may replace the message.
      error_ = sqlite3_errmsg(db_);
    }
    return false;
  }

  void Reset() override {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the old bindings; cleared, a parameter left unbound is NULL and
    // not the previous row's value.
    sqlite3_clear_bindings(stmt_);
    failed_ = false;
    resultCode_ = 0;
  }

  bool Failed() const override { return failed_; }
  const std::string& Error() const override { return error_; }
  // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
  // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
  bool ConstraintViolated() const override { return (resultCode_ & 0xff) == SQLITE_CONSTRAINT; }
  bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string Text(int column) const override {
    // The text is fetched before its length: this call may convert the value, and
    // sqlite3_column_bytes then counts the converted bytes. Embedded zero bytes survive because
    // the length is passed on.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const override { return sqlite3_column_double(stmt_, column); }

 private:
  sqlite3* db_;
  std::shared_ptr<StatementCache::Entry> entry_;
  sqlite3_stmt* stmt_;
  std::string error_;
  bool failed_ = false;
  int resultCode_ = 0;
};

class SqliteConnection final : public StorageConnection {
 public:
  // Idle statements are finalized first. For one still borrowed, sqlite3_close_v2 puts off the
  // real close until its SqliteStatement finalizes it.
  ~SqliteConnection() override {
    statements_.Clear();
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }

  platform::Result<void> Open(const std::string& path) {
    // SQLite's allocation statistics take a process-wide mutex on every malloc, which request
    // threads then queue on; it has to be switched off before SQLite initialises itself.
    static const bool configured = [] {
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
      return sqlite3_initialize() == SQLITE_OK;
    }();
    if (!configured) return platform::Failure("SQLite could not be initialised");
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one at the
    // same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually returns a handle even when opening fails, and the reason is read from it;
      // hence the message comes before the close.
      platform::Failure failure(db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open database");
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return failure;
    }
    // A statement that meets another connection's lock retries for up to 10 seconds before it
    // fails as busy.
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_extended_result_codes(db_, 1);
    // FULL: a commit is on disk before it is acknowledged; with NORMAL a power cut could take
    // back writes the phones were told had been stored.
    if (auto set = ExecScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;"); !set) {
      return set;
    }
    // DETERMINISTIC lets SQLite reuse a result for equal arguments, so the function must depend on
    // nothing else.
    int fnFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function(db_, "wm_distance", 4, fnFlags, nullptr, DistanceFunction, nullptr, nullptr) !=
        SQLITE_OK) {
      return platform::Failure(sqlite3_errmsg(db_));
    }
    return {};
  }

  SqlDialect Dialect() const override { return SqlDialect::kSqlite; }

  platform::Result<std::unique_ptr<StatementBackend>> Prepare(std::string_view sql) override {
    auto entry = statements_.Borrow(db_, sql);
    if (!entry) return platform::Failure(entry.error());
    return std::make_unique<SqliteStatement>(db_, std::move(*entry));
  }

  platform::Result<void> ExecScript(std::string_view sql) override {
    char* message = nullptr;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // The script stops at its first error, and statements before it stay in effect unless a
      // transaction is rolled back. The message is SQLite's memory and is freed here.
      platform::Failure failure(message != nullptr ? message : sqlite3_errmsg(db_));
      sqlite3_free(message);
      return failure;
    }
    return {};
  }

  platform::Result<int> SchemaVersion() override {
    auto st = Prepare("PRAGMA user_version");
    if (!st) return platform::Failure(st.error());
    if ((*st)->Step()) return static_cast<int>((*st)->Int(0));
    return platform::Failure((*st)->Error());
  }

  platform::Result<void> SetSchemaVersion(int version) override {
    return ExecScript("PRAGMA user_version = " + std::to_string(version));
  }

  // IMMEDIATE takes the write lock now, not at the first write, so a transaction that reads before
  // it writes cannot fail halfway on the lock. With one writer per file the key has nothing to
  // add.
  platform::Result<void> Begin(std::string_view /*serializeOn*/) override { return ExecScript("BEGIN IMMEDIATE"); }
  platform::Result<void> Commit() override { return ExecScript("COMMIT"); }
  // ROLLBACK fails harmlessly when SQLite has already ended the transaction itself after an error.
  void Rollback() override { static_cast<void>(ExecScript("ROLLBACK")); }

  sqlite3* SqliteHandle() const override { return db_; }

 private:
  sqlite3* db_ = nullptr;
  StatementCache statements_;  // cleared before db_ closes
};

}  // namespace

platform::Result<std::unique_ptr<StorageConnection>> OpenSqliteConnection(const std::string& path) {
  auto connection = std::make_unique<SqliteConnection>();
  // On failure the connection is destroyed on return, and its destructor closes whatever Open had
  // left open.
  if (auto opened = connection->Open(path); !opened) return platform::Failure(opened.error());
  return connection;
}

}  // namespace server
