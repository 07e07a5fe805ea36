// PostgreSQL storage through libpqxx. The server's SQL is written once, with ?N parameters;
// here they become $N, typed by what was bound (bigint, double precision) so that arithmetic
// on parameters resolves as on SQLite. Text stays untyped and takes its column's type, which
// keeps the case-blind e-mail column comparing case-blind. Statements are prepared once per
// connection for each text and set of bound types.
#include <libpq-fe.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <pqxx/pqxx>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/NumberText.h"
#include "server/http/HttpListener.h"
#include "server/storage/PostgresReader.h"
#include "server/storage/StorageConnection.h"

namespace server {
namespace {

enum class ParamType { kUnbound, kText, kInt, kReal, kNull };

struct Param {
  ParamType type = ParamType::kUnbound;
  std::string value;
};

// `sql` with ?N (or ?) written as $N and each cast to the type bound to it. Quoted text and
// identifiers are left as they are.
std::string ToPostgresSql(std::string_view sql, const std::vector<Param>& params) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 1;
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;  // a doubled quote reopens at once on the next character
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (c != '?') {
      out += c;
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') ++end;
    int number = next;
    if (end > i + 1) std::from_chars(sql.data() + i + 1, sql.data() + end, number);
    next = number + 1;
    i = end - 1;
    out += '$';
    out += std::to_string(number);
    const size_t slot = static_cast<size_t>(number - 1);
    const ParamType type = slot < params.size() ? params[slot].type : ParamType::kUnbound;
    if (type == ParamType::kInt) out += "::bigint";
    if (type == ParamType::kReal) out += "::double precision";
  }
  return out;
}

std::string RealText(double value) {
  if (std::isnan(value)) return "nan";  // spellings PostgreSQL reads, for what has no number text
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return platform::ShortestText(value).value();
}

class PostgresConnection;

class PostgresStatement final : public StatementBackend {
 public:
  PostgresStatement(PostgresConnection& connection, std::string_view sql) : connection_(connection), sql_(sql) {}

  void BindText(int index, std::string_view text) override {
    // libpq passes parameters as C strings, and PostgreSQL's text cannot hold a NUL anyway:
    // refuse rather than store a cut value.
    if (text.find('\0') != std::string_view::npos) {
      bindError_ = "a text parameter holds a NUL character";
      return;
    }
    Set(index, ParamType::kText, std::string(text));
  }
  void BindInt(int index, int64_t value) override { Set(index, ParamType::kInt, std::to_string(value)); }
  void BindReal(int index, double value) override { Set(index, ParamType::kReal, RealText(value)); }
  void BindNull(int index) override { Set(index, ParamType::kNull, {}); }

  bool Step() override;

  void Reset() override {
    params_.clear();
    result_.reset();
    row_ = 0;
    failed_ = false;
    constraint_ = false;
    bindError_.clear();
    error_.clear();
  }

  bool Failed() const override { return failed_; }
  const std::string& Error() const override { return error_; }
  bool ConstraintViolated() const override { return constraint_; }
  bool IsNull(int column) const override { return Field(column).is_null(); }
  std::string Text(int column) const override {
    const pqxx::field field = Field(column);
    return field.is_null() ? std::string() : std::string(field.c_str(), field.size());
  }
  int64_t Int(int column) const override {
    const pqxx::field field = Field(column);
    if (field.is_null()) return 0;
    const char* text = field.c_str();
    constexpr pqxx::oid kBoolean = 16;  // SQLite's comparisons give 1 or 0, PostgreSQL's t or f
    if (field.type() == kBoolean) return text[0] == 't' ? 1 : 0;
    int64_t value = 0;
    std::from_chars(text, text + field.size(), value);
    return value;
  }
  double Real(int column) const override {
    const pqxx::field field = Field(column);
    return field.is_null() ? 0.0 : std::strtod(field.c_str(), nullptr);
  }

 private:
  void Set(int index, ParamType type, std::string value) {
    if (index < 1) return;
    const auto slot = static_cast<size_t>(index - 1);
    if (params_.size() <= slot) params_.resize(slot + 1);
    params_[slot] = Param{type, std::move(value)};
  }
  pqxx::field Field(int column) const { return (*result_)[static_cast<pqxx::result::size_type>(row_ - 1)][column]; }

  PostgresConnection& connection_;
  std::string sql_;
  std::vector<Param> params_;
  std::optional<pqxx::result> result_;
  size_t row_ = 0;  // rows handed out so far
  bool failed_ = false;
  bool constraint_ = false;
  std::string bindError_;
  std::string error_;
};

class PostgresConnection final : public StorageConnection {
 public:
  platform::Result<void> Open(const std::string& url) {
    url_ = url;
    return Connect();
  }

  ~PostgresConnection() override {
    work_.reset();
    connection_.reset();
  }

  SqlDialect Dialect() const override { return SqlDialect::kPostgres; }
  bool Broken() const override { return !connection_ || !connection_->is_open(); }

  platform::Result<std::unique_ptr<StatementBackend>> Prepare(std::string_view sql) override {
    // PostgreSQL parses a statement when it first runs, with the types bound to it.
    return std::make_unique<PostgresStatement>(*this, sql);
  }

  platform::Result<void> ExecScript(std::string_view sql) override {
    try {
      Work().exec(std::string(sql));
      return {};
    } catch (const std::exception& e) {
      return platform::Failure(e.what());
    }
  }

  platform::Result<int> SchemaVersion() override {
    try {
      pqxx::result exists = Work().exec("SELECT to_regclass('schema_version') IS NOT NULL");
      if (!exists[0][0].as<bool>()) return 0;
      pqxx::result version = Work().exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
      return version[0][0].as<int>();
    } catch (const std::exception& e) {
      return platform::Failure(e.what());
    }
  }

  platform::Result<void> SetSchemaVersion(int version) override {
    return ExecScript(
        "CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL);"
        "DELETE FROM schema_version; INSERT INTO schema_version VALUES (" +
        std::to_string(version) + ")");
  }

  platform::Result<void> Begin(std::string_view serializeOn) override {
    try {
      // BEGIN changes nothing: sent again on a new connection when the old one was dropped.
      try {
        Work().exec("BEGIN");
      } catch (const pqxx::broken_connection&) {
        if (auto connected = Connect(); !connected) return connected;
        Work().exec("BEGIN");
      }
      inTransaction_ = true;
      aborted_ = false;
      // A lock held to the end of the transaction, keyed by a 64-bit digest of the name.
      Work().exec_params("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                         std::string(serializeOn.empty() ? "waymark" : serializeOn));
      return {};
    } catch (const std::exception& e) {
      platform::Failure failure(e.what());
      Rollback();
      return failure;
    }
  }

  platform::Result<void> Commit() override {
    // PostgreSQL answers COMMIT of a transaction that a failed statement broke with a rollback,
    // and no error: the failure has to be remembered here.
    if (aborted_) {
      Rollback();
      return platform::Failure("the transaction was rolled back after an earlier error");
    }
    inTransaction_ = false;
    return ExecScript("COMMIT");
  }

  void Rollback() override {
    inTransaction_ = false;
    aborted_ = false;
    static_cast<void>(ExecScript("ROLLBACK"));
  }

  // Runs `sql` (already in PostgreSQL's form) as a statement prepared on this connection.
  pqxx::result Run(const std::string& sql, const std::vector<const char*>& values) {
    try {
      return RunPrepared(sql, values);
    } catch (const pqxx::broken_connection&) {
      if (inTransaction_) {
        aborted_ = true;
        throw;
      }
      // A connection the database dropped (a restart, an idle timeout) is replaced. A query
      // runs again on the new one; a write does not, since it may have taken effect before
      // the link broke.
      if (auto connected = Connect(); !connected) throw pqxx::broken_connection(connected.error());
      if (sql.rfind("SELECT", 0) != 0) throw;
      return RunPrepared(sql, values);
    } catch (...) {
      if (inTransaction_) aborted_ = true;
      throw;
    }
  }

 private:
  static constexpr size_t kMaxPrepared = 256;

  // Opens (again) the connection and its statement runner; prepared statements start anew.
  platform::Result<void> Connect() {
    work_.reset();
    connection_.reset();
    prepared_.clear();
    try {
      connection_.emplace(url_);
      work_.emplace(*connection_, "waymark");
      // "already exists, skipping" and the like are no news to the server's log.
      work_->exec("SET client_min_messages = warning");
      return {};
    } catch (const std::exception& e) {
      // libpq's message names the host and the reason, never the password of the URL.
      platform::Failure failure(std::string("cannot connect to PostgreSQL: ") + e.what());
      work_.reset();
      connection_.reset();
      return failure;
    }
  }

  pqxx::nontransaction& Work() {
    if (!work_) throw pqxx::broken_connection("the connection to PostgreSQL is closed");
    return *work_;
  }

  pqxx::result RunPrepared(const std::string& sql, const std::vector<const char*>& values) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
      if (prepared_.size() >= kMaxPrepared) return Work().exec_params(sql, pqxx::prepare::make_dynamic_params(values));
      std::string name = "wm" + std::to_string(prepared_.size());
      if (!connection_) throw pqxx::broken_connection("the connection to PostgreSQL is closed");
      connection_->prepare(name, sql);
      it = prepared_.emplace(sql, std::move(name)).first;
    }
    return Work().exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values));
  }

  std::string url_;
  std::optional<pqxx::connection> connection_;
  // Statements run one by one on this connection; BEGIN and COMMIT are sent as statements,
  // so a Transaction spans the statements between them.
  std::optional<pqxx::nontransaction> work_;
  std::unordered_map<std::string, std::string> prepared_;
  bool inTransaction_ = false;
  bool aborted_ = false;  // a statement failed since BEGIN
};

bool PostgresStatement::Step() {
  if (failed_) return false;
  if (!result_) {
    if (!bindError_.empty()) {
      failed_ = true;
      error_ = bindError_;
      return false;
    }
    std::vector<const char*> values;
    values.reserve(params_.size());
    for (const Param& param : params_) {
      const bool null = param.type == ParamType::kNull || param.type == ParamType::kUnbound;
      values.push_back(null ? nullptr : param.value.c_str());
    }
    try {
      result_ = connection_.Run(ToPostgresSql(sql_, params_), values);
    } catch (const pqxx::sql_error& e) {
      failed_ = true;
      error_ = e.what();
      constraint_ = e.sqlstate().rfind("23", 0) == 0;  // class 23: integrity constraint violation
      return false;
    } catch (const std::exception& e) {
      failed_ = true;
      error_ = e.what();
      return false;
    }
    row_ = 0;
  }
  if (row_ >= result_->size()) return false;
  ++row_;
  return true;
}

}  // namespace

namespace {

// The rows of one reader's run, stepped through as a statement's.
class ResultRows final : public StatementBackend {
 public:
  explicit ResultRows(const PGresult* result) : result_(result), rows_(PQntuples(result)) {}
  void BindText(int /*index*/, std::string_view /*text*/) override {}
  void BindInt(int /*index*/, int64_t /*value*/) override {}
  void BindReal(int /*index*/, double /*value*/) override {}
  void BindNull(int /*index*/) override {}
  bool Step() override { return row_ < rows_ && ++row_ > 0; }
  void Reset() override { row_ = 0; }
  bool Failed() const override { return false; }
  const std::string& Error() const override { return error_; }
  bool ConstraintViolated() const override { return false; }
  bool IsNull(int column) const override { return PQgetisnull(result_, row_ - 1, column) != 0; }
  // As the storage's own statements read them: NULL as empty text or 0, numbers from their text.
  std::string Text(int column) const override {
    return {PQgetvalue(result_, row_ - 1, column), static_cast<size_t>(PQgetlength(result_, row_ - 1, column))};
  }
  int64_t Int(int column) const override {
    if (IsNull(column)) return 0;
    const char* text = PQgetvalue(result_, row_ - 1, column);
    constexpr Oid kBoolean = 16;
    if (PQftype(result_, column) == kBoolean) return text[0] == 't' ? 1 : 0;
    int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result_, row_ - 1, column), value);
    return value;
  }
  double Real(int column) const override {
    return IsNull(column) ? 0.0 : std::strtod(PQgetvalue(result_, row_ - 1, column), nullptr);
  }

 private:
  const PGresult* result_;
  int rows_;
  int row_ = 0;  // rows handed out so far
  std::string error_;
};

constexpr const char* kReaderStatement = "wm_read";

}  // namespace

platform::Result<std::unique_ptr<PostgresReader>> PostgresReader::Open(const std::string& url, std::string_view sql,
                                                                       const std::vector<Param>& params) {
  std::unique_ptr<PostgresReader> reader(new PostgresReader());
  // Named for the process, so that an administrator (or a test) can tell them from the pool's.
  const std::string name = "waymark-server " + std::to_string(::getpid()) + " I/O reader";
  const char* const keys[] = {"dbname", "application_name", nullptr};
  const char* const values[] = {url.c_str(), name.c_str(), nullptr};
  reader->connection_ = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  PGconn* connection = reader->connection_;
  // libpq's message names the host and the reason, never the password of the URL.
  if (connection == nullptr || PQstatus(connection) != CONNECTION_OK) {
    return platform::Failure(std::string("cannot connect to PostgreSQL: ") +
                             (connection != nullptr ? PQerrorMessage(connection) : "out of memory"));
  }
  std::vector<server::Param> types;
  for (const Param param : params) {
    types.push_back(server::Param{param == Param::kReal ? ParamType::kReal : ParamType::kInt, {}});
  }
  PGresult* prepared = PQprepare(connection, kReaderStatement, ToPostgresSql(sql, types).c_str(), 0, nullptr);
  const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
  PQclear(prepared);
  if (!ok) return platform::Failure(std::string("cannot prepare a statement: ") + PQerrorMessage(connection));
  if (PQsetnonblocking(connection, 1) != 0 || PQenterPipelineMode(connection) != 1) {
    return platform::Failure(PQerrorMessage(connection));
  }
  reader->socket_ = PQsocket(connection);
  reader->params_ = static_cast<int>(params.size());
  return reader;
}

PostgresReader::~PostgresReader() {
  if (result_ != nullptr) PQclear(result_);
  if (connection_ != nullptr) PQfinish(connection_);
}

std::string PostgresReader::Text(double value) { return RealText(value); }

std::string PostgresReader::Text(int64_t value) { return std::to_string(value); }

bool PostgresReader::Run(HttpListener& http, int ioThread, std::vector<std::string> values, Done done) {
  if (broken_ || waiting_.size() >= kMostWaiting || static_cast<int>(values.size()) != params_) return false;
  http_ = &http;
  ioThread_ = ioThread;
  waiting_.push_back(Ask{std::move(values), std::move(done)});
  Guarded([this] { SendWaiting(); });
  return true;
}

void PostgresReader::Guarded(const std::function<void()>& step) {
  // Out of memory half-way would leave runs queued that nothing sends or reads: the reader
  // gives up on its connection instead, and every run it holds is read elsewhere.
  try {
    step();
  } catch (...) {
    Fail();
  }
}

void PostgresReader::DropWaiting() { waiting_.clear(); }

void PostgresReader::SendWaiting() {
  if (broken_) return;
  // Each run with a sync point of its own, so that one that fails takes no other with it.
  for (; sent_ < waiting_.size(); ++sent_) {
    std::vector<const char*> values;
    for (const std::string& value : waiting_[sent_].values) values.push_back(value.c_str());
    if (PQsendQueryPrepared(connection_, kReaderStatement, params_, values.data(), nullptr, nullptr, 0) != 1 ||
        PQpipelineSync(connection_) != 1) {
      return Fail();
    }
  }
  Flush();
}

void PostgresReader::Flush() {
  if (broken_) return;
  if (!writing_) {
    const int left = PQflush(connection_);
    if (left < 0) return Fail();
    if (left > 0) {
      // The rest goes once the socket takes it; meanwhile rows are read, so that a database
      // waiting for its answers to be read never waits on this side's queries.
      writing_ = true;
      http_->WhenReady(ioThread_, socket_, /*forWriting=*/true, [this](bool ready) {
        writing_ = false;
        if (!ready) return Fail();
        Guarded([this] { Flush(); });
      });
    }
  }
  AwaitRows();
}

void PostgresReader::AwaitRows() {
  if (reading_ || sent_ == 0 || broken_) return;
  reading_ = true;
  http_->WhenReady(ioThread_, socket_, /*forWriting=*/false, [this](bool ready) {
    reading_ = false;
    if (!ready) return Fail();
    Guarded([this] { Receive(); });
  });
}

void PostgresReader::Receive() {
  if (PQconsumeInput(connection_) == 0) return Fail();
  // A run's results, then a null, then its sync point: the run ends at the sync point.
  int nulls = 0;
  while (sent_ > 0 && PQisBusy(connection_) == 0) {
    PGresult* result = PQgetResult(connection_);
    if (result == nullptr) {
      if (++nulls > 1) break;
      continue;
    }
    nulls = 0;
    if (PQresultStatus(result) != PGRES_PIPELINE_SYNC) {
      // Should a run give more than one result, the last one counts.
      if (result_ != nullptr) PQclear(result_);
      result_ = result;
      continue;
    }
    PQclear(result);
    // The run has ended: its rows, or null when it failed, go to its caller.
    Ask ask = std::move(waiting_.front());
    waiting_.pop_front();
    --sent_;
    std::unique_ptr<PGresult, void (*)(PGresult*)> rows(result_, PQclear);
    result_ = nullptr;
    try {
      if (rows != nullptr && PQresultStatus(rows.get()) == PGRES_TUPLES_OK) {
        Statement statement(std::make_unique<ResultRows>(rows.get()));
        ask.done(&statement);
      } else {
        ask.done(nullptr);
      }
    } catch (...) {
      // Out of memory for the answer: that request goes unanswered and its connection ends;
      // the runs after it go on all the same.
    }
    if (broken_) return;
  }
  Flush();
}

void PostgresReader::Fail() {
  // A broken connection stays so: its runs, those waiting and those to come, read elsewhere.
  broken_ = true;
  sent_ = 0;
  if (http_ != nullptr) http_->Forget(ioThread_, socket_);
  std::deque<Ask> waiting = std::move(waiting_);
  waiting_.clear();
  for (Ask& ask : waiting) {
    try {
      ask.done(nullptr);
    } catch (...) {
    }
  }
}

platform::Result<std::unique_ptr<StorageConnection>> OpenPostgresConnection(const std::string& url) {
  auto connection = std::make_unique<PostgresConnection>();
  if (auto opened = connection->Open(url); !opened) return platform::Failure(opened.error());
  return connection;
}

}  // namespace server
