/*
 * Gives a benchmark a Postgres schema of its own within an existing database. Create makes the
 * schema and returns a URL whose connections use it; the destructor connects again and drops it.
 * Both read the environment variable, so it must keep its value in between.
 */
#include "bench/support/PostgresSchema.h"

#include <unistd.h>

#include <cstdlib>
#include <random>

#include "server/Database.h"

namespace bench {

std::string PostgresSchema::BaseUrl() {
  const char* url = std::getenv("WAYMARK_TEST_POSTGRES");
  return url != nullptr ? url : "";
}

std::string PostgresSchema::Create(std::string& error) {
  const std::string base = BaseUrl();
  if (base.empty()) {
    error = "WAYMARK_TEST_POSTGRES is not set: run under scripts/with-postgres";
    return {};
  }
  server::Database admin;
  if (!admin.Open(base, /*migrate=*/false)) {
    error = admin.Error();
    return {};
  }
  std::random_device random;
  // Made of digits only: the name goes into SQL text and into the URL as it stands.
  const std::string schema = "wm_bench_" + std::to_string(::getpid()) + "_" + std::to_string(random());
  if (!admin.ExecScript("CREATE SCHEMA " + schema)) {
    error = admin.Error();
    return {};
  }
  // Set only once the schema exists, so after a failed Create the destructor drops nothing.
  schema_ = schema;
  // Decoded, the option reads search_path=SCHEMA,public: new tables land in the schema, and public
  // is still searched.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema + "%2Cpublic";
}

PostgresSchema::~PostgresSchema() {
  if (schema_.empty()) return;
  server::Database admin;
  if (admin.Open(BaseUrl(), /*migrate=*/false)) admin.ExecScript("DROP SCHEMA " + schema_ + " CASCADE");
}

}  // namespace bench
