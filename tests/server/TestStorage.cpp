#include "tests/server/TestStorage.h"

#include <cstdlib>
#include <random>
#include <string_view>

#include "server/Database.h"

namespace server::testing {

bool TestStorage::WantsPostgres() {
  const char* storage = std::getenv("WAYMARK_TEST_STORAGE");
  return storage != nullptr && std::string_view(storage) == "postgres";
}

std::string TestStorage::PostgresUrl() {
  const char* url = std::getenv("WAYMARK_TEST_POSTGRES");
  return url != nullptr ? url : "";
}

std::string TestStorage::Create(const std::string& sqliteFile, std::string& error) {
  if (!WantsPostgres()) return sqliteFile;
  return CreatePostgresSchema(error);
}

std::string TestStorage::CreatePostgresSchema(std::string& error) {
  const std::string base = PostgresUrl();
  if (base.empty()) {
    error = "WAYMARK_TEST_POSTGRES is not set: run the tests under scripts/with-postgres";
    return {};
  }
  Database admin;
  if (!admin.Open(base, /*migrate=*/false)) {
    error = admin.Error();
    return {};
  }
  // Tests run in parallel processes on one database: each takes a schema of its own.
  std::random_device random;
  const std::string schema = "wm_test_" + std::to_string(random()) + "_" + std::to_string(random());
  if (!admin.ExecScript("CREATE SCHEMA " + schema)) {
    error = admin.Error();
    return {};
  }
  schemas_.push_back(schema);
  // The extensions live in public; the server's tables go into the schema named first.
  // Its connections carry the schema's name, for a test that drops them.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema +
         "%2Cpublic&application_name=" + schema;
}

TestStorage::~TestStorage() {
  if (schemas_.empty()) return;
  Database admin;
  if (!admin.Open(PostgresUrl(), /*migrate=*/false)) return;
  for (const std::string& schema : schemas_) admin.ExecScript("DROP SCHEMA " + schema + " CASCADE");
}

}  // namespace server::testing
