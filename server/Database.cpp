#include "server/Database.h"

#include <sqlite3.h>

#include "server/GeoMath.h"
#include "server/Schema.h"

namespace server {
namespace {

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

}  // namespace

Database::~Database() {
  statements_.Clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

bool Database::Open(const std::string& path, bool migrate) {
  // SQLite's allocation statistics take a process-wide mutex on every malloc, which request
  // threads then queue on; it has to be switched off before SQLite initialises itself.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_initialize() == SQLITE_OK;
  }();
  if (!configured) {
    error_ = "SQLite could not be initialised";
    return false;
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open database";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 10000);
  sqlite3_extended_result_codes(db_, 1);
  if (!ExecScript("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;")) return false;
  int fnFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  if (sqlite3_create_function(db_, "wm_distance", 4, fnFlags, nullptr, DistanceFunction, nullptr, nullptr) !=
      SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  if (migrate) {
    std::string migrateError;
    if (!Schema::Migrate(*this, migrateError)) {
      error_ = "schema migration failed: " + migrateError;
      return false;
    }
  }
  return true;
}

Statement Database::Prepare(std::string_view sql) { return Statement(db_, statements_, sql); }

bool Database::ExecScript(std::string_view sql) {
  char* message = nullptr;
  std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error_ = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
  }
  return true;
}

int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::SchemaVersion() {
  Statement st = Prepare("PRAGMA user_version");
  return st.Step() ? static_cast<int>(st.Int(0)) : -1;
}

namespace {
std::mutex& WriterMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

Transaction::Transaction(Database& db) : db_(db), writer_(WriterMutex()) { ok_ = db_.ExecScript("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (ok_ && !done_) db_.ExecScript("ROLLBACK");
}

bool Transaction::Commit() {
  if (!ok_ || done_) return false;
  done_ = db_.ExecScript("COMMIT");
  if (done_) writer_.unlock();
  return done_;
}

}  // namespace server
