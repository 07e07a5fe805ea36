#include "server/storage/Database.h"

#include <algorithm>

#include "server/storage/Schema.h"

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

namespace {
const char kNotOpen[] = "the database is not open";
}  // namespace

Database::Database() = default;
Database::~Database() = default;

platform::Result<void> Database::Open(const std::string& location, bool migrate) {
  connection_.reset();
  auto opened = IsPostgresLocation(location) ? OpenPostgresConnection(location) : OpenSqliteConnection(location);
  if (!opened) return platform::Failure(std::move(opened).error());
  if (migrate) {
    if (auto migrated = Schema::Migrate(**opened); !migrated) {
      return platform::Failure("schema migration failed: " + migrated.error());
    }
  }
  connection_ = std::move(*opened);
  return {};
}

Statement Database::Prepare(std::string_view sql) {
  if (!connection_) return Statement::Broken(kNotOpen);
  auto backend = connection_->Prepare(sql);
  if (!backend) return Statement::Broken(backend.error());
  return Statement(std::move(*backend));
}

platform::Result<void> Database::ExecScript(std::string_view sql) {
  if (!connection_) return platform::Failure(kNotOpen);
  return connection_->ExecScript(sql);
}

platform::Result<int> Database::SchemaVersion() {
  if (!connection_) return platform::Failure(kNotOpen);
  return connection_->SchemaVersion();
}

platform::Result<void> Database::SetSchemaVersion(int version) {
  if (!connection_) return platform::Failure(kNotOpen);
  return connection_->SetSchemaVersion(version);
}

platform::Result<void> Database::Begin(std::string_view serializeOn) {
  if (!connection_) return platform::Failure(kNotOpen);
  return connection_->Begin(serializeOn);
}

platform::Result<void> Database::Commit() {
  if (!connection_) return platform::Failure(kNotOpen);
  return connection_->Commit();
}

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
  if (!db_.IsOpen()) {
    error_ = kNotOpen;
    return;
  }
  if (db_.Dialect() == SqlDialect::kSqlite) writer_ = std::unique_lock(WriterMutex());
  const platform::Result<void> began = db_.Begin(serializeOn);
  ok_ = static_cast<bool>(began);
  if (!ok_) error_ = began.error();
}

Transaction::~Transaction() {
  if (ok_ && !done_) db_.Rollback();
}

bool Transaction::Commit() {
  if (!ok_ || done_) return false;
  const platform::Result<void> committed = db_.Commit();
  done_ = static_cast<bool>(committed);
  if (!done_) error_ = committed.error();
  if (done_ && writer_.owns_lock()) writer_.unlock();
  return done_;
}

}  // namespace server
