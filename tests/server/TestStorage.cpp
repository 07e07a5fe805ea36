#include "tests/server/TestStorage.h"

#include <cstdlib>
#include <random>
#include <string_view>

#include "server/storage/Database.h"

namespace server::testing {

bool TestStorage::WantsPostgres() {
  const char* storage = std::getenv("WAYMARK_TEST_STORAGE");
  return storage != nullptr && std::string_view(storage) == "postgres";
}

std::string TestStorage::PostgresUrl() {
  const char* url = std::getenv("WAYMARK_TEST_POSTGRES");
  return url != nullptr ? url : "";
}

platform::Result<std::string> TestStorage::Create(const std::string& sqliteFile) {
  if (!WantsPostgres()) return sqliteFile;
  return CreatePostgresSchema();
}

platform::Result<std::string> TestStorage::CreatePostgresSchema() {
  const std::string base = PostgresUrl();
  if (base.empty()) {
    return platform::Failure("WAYMARK_TEST_POSTGRES is not set: run the tests under scripts/with-postgres");
  }
  Database admin;
  if (auto opened = admin.Open(base, /*migrate=*/false); !opened) return platform::Failure(opened.error());
  // Tests run in parallel processes on one database: each takes a schema of its own.
  std::random_device random;
  const std::string schema = "wm_test_" + std::to_string(random()) + "_" + std::to_string(random());
  if (auto made = admin.ExecScript("CREATE SCHEMA " + schema); !made) return platform::Failure(made.error());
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
  // A schema left behind is only clutter in a scratch database.
  for (const std::string& schema : schemas_) static_cast<void>(admin.ExecScript("DROP SCHEMA " + schema + " CASCADE"));
}

}  // namespace server::testing
