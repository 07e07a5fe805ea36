#include "server/Database.h"

#include <algorithm>

#include "server/Schema.h"

namespace server {

bool IsPostgresLocation(std::string_view location) {
  return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string PrintableLocation(std::string_view location) {
  if (!IsPostgresLocation(location)) return std::string(location);
  std::string out(location);
  // postgresql://user:password@host/...: the password ends at the last '@' of the authority.
  const size_t start = out.find("://") + 3;
  const size_t authorityEnd = std::min(out.find_first_of("/?", start), out.size());
  const size_t at = out.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at != std::string::npos && at >= start) {
    const size_t colon = out.find(':', start);
    if (colon < at) out.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=... in the query names it too.
  const size_t query = out.find('?');
  for (size_t key = query; key != std::string::npos && key < out.size(); key = out.find('&', key + 1)) {
    if (out.compare(key + 1, 9, "password=") != 0) continue;
    const size_t value = key + 10;
    out.replace(value, out.find('&', value) == std::string::npos ? std::string::npos : out.find('&', value) - value,
                "***");
  }
  return out;
}

Database::Database() = default;
Database::~Database() = default;

namespace {
// True on success; else keeps the failure's text as the connection's last error.
bool Succeeded(const platform::Result<void>& result, std::string& lastError) {
  if (!result) lastError = result.error();
  return static_cast<bool>(result);
}
}  // namespace

bool Database::Open(const std::string& location, bool migrate) {
  auto opened = IsPostgresLocation(location) ? OpenPostgresConnection(location) : OpenSqliteConnection(location);
  if (!opened) {
    connection_.reset();
    error_ = opened.error();
    return false;
  }
  connection_ = std::move(*opened);
  if (migrate) {
    if (auto migrated = Schema::Migrate(*this); !migrated) {
      error_ = "schema migration failed: " + migrated.error();
      connection_.reset();
      return false;
    }
  }
  return true;
}

Statement Database::Prepare(std::string_view sql) {
  if (!connection_) return Statement::Broken("the database is not open");
  auto backend = connection_->Prepare(sql);
  if (!backend) return Statement::Broken(backend.error());
  return Statement(std::move(*backend));
}

bool Database::ExecScript(std::string_view sql) {
  return connection_ && Succeeded(connection_->ExecScript(sql), error_);
}

int Database::SchemaVersion() {
  if (!connection_) return -1;
  auto version = connection_->SchemaVersion();
  if (!version) error_ = version.error();
  return version.value_or(-1);
}

bool Database::SetSchemaVersion(int version) {
  return connection_ && Succeeded(connection_->SetSchemaVersion(version), error_);
}

bool Database::Begin(std::string_view serializeOn) {
  return connection_ && Succeeded(connection_->Begin(serializeOn), error_);
}

bool Database::Commit() { return connection_ && Succeeded(connection_->Commit(), error_); }

void Database::Rollback() {
  if (connection_) connection_->Rollback();
}

std::string Database::CaseBlindOrder(std::string_view column) const {
  if (Dialect() == SqlDialect::kPostgres) return "lower(" + std::string(column) + ") COLLATE \"C\"";
  return std::string(column) + " COLLATE NOCASE";
}

std::string Database::IdsInJsonArray(std::string_view parameter) const {
  if (Dialect() == SqlDialect::kPostgres) {
    return "SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST(" + std::string(parameter) + " AS json))";
  }
  return "SELECT value FROM json_each(" + std::string(parameter) + ")";
}

namespace {
std::mutex& WriterMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

Transaction::Transaction(Database& db, std::string_view serializeOn) : db_(db) {
  if (!db_.IsOpen()) return;
  if (db_.Dialect() == SqlDialect::kSqlite) writer_ = std::unique_lock(WriterMutex());
  ok_ = db_.Begin(serializeOn);
}

Transaction::~Transaction() {
  if (ok_ && !done_) db_.Rollback();
}

bool Transaction::Commit() {
  if (!ok_ || done_) return false;
  done_ = db_.Commit();
  if (done_ && writer_.owns_lock()) writer_.unlock();
  return done_;
}

}  // namespace server
