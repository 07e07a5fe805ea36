#pragma once
// A schema of its own in the PostgreSQL database WAYMARK_TEST_POSTGRES names (scripts/with-postgres
// sets it), dropped with the object: benchmarks that run beside others on one database each fill
// a fresh one. The URL it hands out puts that schema first on the search path, with public (where
// the extensions live) behind it.
#include <string>

namespace bench {

class PostgresSchema {
 public:
  // The database's URL from the environment; empty when the benchmark runs without one.
  static std::string BaseUrl();

  PostgresSchema() = default;
  ~PostgresSchema();
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;

  // Creates the schema; the URL that opens it, or empty with `error` filled in.
  std::string Create(std::string& error);

 private:
  std::string schema_;
};

}  // namespace bench
