// Several waymark-server processes on one PostgreSQL act as one backend: the rules that hold
// on one SQLite file hold across processes, a killed process loses nothing it acknowledged,
// and an SQLite file moves into PostgreSQL whole. These cases need a PostgreSQL
// (scripts/with-postgres); without one they skip.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/json/JsonValue.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"
#include "tests/server/DemoData.h"
#include "tests/server/TestStorage.h"
#include "tests/support/ServerProcess.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;
using platform::json::JsonDocument;

const std::string kServerBinary = std::string(WAYMARK_BIN_DIR) + "/waymark-server";

std::string FormBody(const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

// One form post; the answer's "status_code", or "none" when no answer came.
std::string PostStatus(int port, const std::string& file, Fields fields) {
  fields.insert(fields.begin(), {"token", kDefaultToken});
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  auto res = client.Post(("/api/" + file).c_str(), FormBody(fields), "application/x-www-form-urlencoded");
  if (!res) return "none";
  auto json = JsonDocument::Parse(res->body);
  if (!json) return "garbled";
  return std::string((*json)["status_code"].String().value_or("missing"));
}

std::string Register(int port, const std::string& email) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30);
  httplib::MultipartFormDataItems items = {
      {"token", kDefaultToken, "", ""},
      {"firstname", "Ana", "", ""},
      {"surname", "Lopez", "", ""},
      {"email", email, "", ""},
      {"password", "secret-pass", "", ""},
      {"birthdate", "12-03-1990", "", ""},
      {"gender", "Female", "", ""},
      {"phone_number", "0100", "", ""},
      {"address", "Cairo", "", ""},
      {"profession", "Guide", "", ""},
      {"relationship_status", "Single", "", ""},
      {"profile_photo", "", "Profilephot.png", "image/png"},
  };
  auto res = client.Post("/api/signup.php", items);
  if (!res) return {};
  auto json = JsonDocument::Parse(res->body);
  if (!json || (*json)["status_code"] != "1") return {};
  return std::string((*json)["data"][0]["id"].String().value_or(""));
}

Fields QrCheckin(const std::string& userId, const PlaceInfo& place) {
  char lat[32], lng[32];
  std::snprintf(lat, sizeof lat, "%.7f", place.lat);
  std::snprintf(lng, sizeof lng, "%.7f", place.lng);
  return Fields{{"qr", place.qr},
                {"user_id", userId},
                {"place_id", ""},
                {"lattitude", lat},
                {"longitude", lng},
                {"radius", "100"},
                {"google_place_id", ""},
                {"current_date", "2030-06-15"},
                {"current_time", "10:20:00"}};
}

int64_t Count(Database& db, const std::string& sql, const std::string& value) {
  Statement st = db.Prepare(sql);
  st.Bind(1, value);
  return st.Step() ? st.Int(0) : -1;
}

// Runs `each(i)` on `n` threads released together.
template <class F>
void AllAtOnce(int n, F each) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      each(i);
    });
  }
  go = true;
  for (auto& t : threads) t.join();
}

class SharedStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestStorage::PostgresUrl().empty()) GTEST_SKIP() << "no PostgreSQL: run the tests under scripts/with-postgres";
    std::string pattern = (fs::temp_directory_path() / "wm-shared-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto created = storage_.CreatePostgresSchema();
    ASSERT_TRUE(created) << created.error();
    url_ = *created;
  }
  void TearDown() override {
    servers_.clear();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Starts `n` server processes on the one database and one shared data folder.
  void StartServers(int n) {
    for (int i = 0; i < n; ++i) {
      auto process = std::make_unique<testsupport::ServerProcess>();
      auto listening = process->Start(kServerBinary, {"--db", url_, "--data", dir_ + "/data", "--seed", "demo",
                                                      "--threads", "32", "--signups-per-address", "1000"});
      ASSERT_TRUE(listening) << listening.error();
      servers_.push_back(std::move(process));
    }
  }
  int Port(int i) const { return servers_[static_cast<size_t>(i) % servers_.size()]->Port(); }

  std::string dir_;
  std::string url_;
  TestStorage storage_;
  std::vector<std::unique_ptr<testsupport::ServerProcess>> servers_;
};

TEST_F(SharedStorageTest, FiftyCheckinsAtOnceAcrossTwoProcessesStoreOne) {
  StartServers(2);
  const std::string user = Register(Port(0), "walker@example.com");
  ASSERT_FALSE(user.empty());
  Database db;
  auto opened = db.Open(url_);
  ASSERT_TRUE(opened) << opened.error();
  const PlaceInfo pyramid = ReadDemoPlace(db, "Great Pyramid of Giza");

  std::atomic<int> accepted{0};
  AllAtOnce(50, [&](int i) {
    if (PostStatus(Port(i), "checkin.php", QrCheckin(user, pyramid)) == "1") ++accepted;
  });
  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM checkins WHERE user_id = ?1", user), 1);
}

TEST_F(SharedStorageTest, FiftyOrdersOfOneSlotAcrossTwoProcessesStoreOne) {
  StartServers(2);
  const std::string user = Register(Port(1), "booker@example.com");
  ASSERT_FALSE(user.empty());
  Database db;
  auto opened = db.Open(url_);
  ASSERT_TRUE(opened) << opened.error();
  const PlaceInfo karnak = ReadDemoPlace(db, "Karnak Temple");
  // Tomorrow at noon by the servers' own clock.
  const std::time_t tomorrow = std::time(nullptr) + 86400;
  std::tm local{};
  localtime_r(&tomorrow, &local);
  const std::string date = std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                           std::to_string(local.tm_mday);

  std::atomic<int> accepted{0};
  AllAtOnce(50, [&](int i) {
    const Fields order{{"user_id", user},       {"place_id", karnak.id}, {"date", date},
                       {"start_time", "12:00"}, {"end_time", "13:00"},   {"type", "category"}};
    if (PostStatus(Port(i), "placeorder.php", order) == "1") ++accepted;
  });
  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM orders WHERE user_id = ?1", user), 1);
}

TEST_F(SharedStorageTest, AProcessKilledUnderLoadLosesNoAcknowledgedCheckin) {
  StartServers(2);
  constexpr int kWalkers = 24;
  std::vector<std::string> users;
  for (int i = 0; i < kWalkers; ++i) {
    users.push_back(Register(Port(1), "walker" + std::to_string(i) + "@example.com"));
    ASSERT_FALSE(users.back().empty());
  }
  Database db;
  auto opened = db.Open(url_);
  ASSERT_TRUE(opened) << opened.error();
  const PlaceInfo pyramid = ReadDemoPlace(db, "Great Pyramid of Giza");

  std::mutex mutex;
  std::set<std::string> acknowledged;
  std::atomic<int> answered{0};
  std::thread killer([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered.load() < kWalkers / 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    servers_[0]->Stop(SIGKILL);
  });
  AllAtOnce(kWalkers, [&](int i) {
    const std::string status = PostStatus(Port(0), "checkin.php", QrCheckin(users[static_cast<size_t>(i)], pyramid));
    ++answered;
    if (status == "1") {
      std::lock_guard lock(mutex);
      acknowledged.insert(users[static_cast<size_t>(i)]);
    }
  });
  killer.join();
  EXPECT_FALSE(acknowledged.empty());
  for (const std::string& user : acknowledged) {
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM checkins WHERE user_id = ?1", user), 1) << user;
  }
  // The other process goes on serving the same data.
  EXPECT_EQ(PostStatus(Port(1), "checkin.php", QrCheckin(*acknowledged.begin(), pyramid)), "0");
}

using ImportTest = SharedStorageTest;

struct Command {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs the server binary with `args` as an operator would from a shell.
Command RunServerCommand(const std::vector<std::string>& args) {
  std::string line = "'" + kServerBinary + "'";
  for (const std::string& arg : args) line += " '" + arg + "'";  // no quotes in the test's own arguments
  line += " 2>&1 </dev/null";
  Command command;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return command;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) command.output.append(buffer, n);
  const int status = pclose(pipe);
  command.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return command;
}

TEST_F(ImportTest, AnSqliteFileMovesWholeAndTheServerGoesOnFromIt) {
  // Some life in an SQLite file: the demo, a user, a check-in and an order.
  const std::string file = dir_ + "/waymark.db";
  std::string user;
  {
    ServerOptions options;
    options.port = 0;
    options.dbPath = file;
    options.dataDir = dir_ + "/data";
    options.seedDemo = true;
    options.threads = 4;
    WaymarkServer sqlite(options);
    auto started = sqlite.Start();
    ASSERT_TRUE(started) << started.error();
    user = Register(sqlite.Port(), "mover@example.com");
    ASSERT_FALSE(user.empty());
    Database db;
    ASSERT_TRUE(db.Open(file));
    EXPECT_EQ(PostStatus(sqlite.Port(), "checkin.php", QrCheckin(user, ReadDemoPlace(db, "Great Pyramid of Giza"))),
              "1");
    sqlite.Stop();
  }

  const Command migrated = RunServerCommand({"migrate", "--db", url_});
  ASSERT_EQ(migrated.exitCode, 0) << migrated.output;
  EXPECT_NE(migrated.output.find("schema version " + std::to_string(Schema::kVersion)), std::string::npos)
      << migrated.output;
  const Command imported = RunServerCommand({"import", "--from", file, "--db", url_});
  ASSERT_EQ(imported.exitCode, 0) << imported.output;
  EXPECT_NE(imported.output.find("checkins\t1\t1\n"), std::string::npos) << imported.output;
  EXPECT_EQ(imported.output.find("DIFFERENT"), std::string::npos) << imported.output;
  // A second import would mix two databases: refused, nothing added.
  const Command again = RunServerCommand({"import", "--from", file, "--db", url_});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.output.find("already holds rows"), std::string::npos) << again.output;

  // Row for row the same, read through each storage.
  Database from, to;
  ASSERT_TRUE(from.Open(file));
  ASSERT_TRUE(to.Open(url_));
  for (const char* sql : {"SELECT id, email, password_hash, created_at FROM users ORDER BY id",
                          "SELECT id, name, lat, lng, category_id FROM places ORDER BY id",
                          "SELECT id, place_id, code FROM qr_codes ORDER BY id",
                          "SELECT id, user_id, place_id, lat, lng, checked_epoch, day FROM checkins ORDER BY id"}) {
    Statement a = from.Prepare(sql);
    Statement b = to.Prepare(sql);
    int rows = 0;
    while (a.Step()) {
      ASSERT_TRUE(b.Step()) << sql;
      for (int c = 0; c < 7 && c < (std::string(sql).find("FROM users") != std::string::npos ? 4 : 5); ++c) {
        EXPECT_EQ(a.Text(c), b.Text(c)) << sql << " column " << c;
      }
      ++rows;
    }
    EXPECT_FALSE(b.Step()) << sql;
    EXPECT_GT(rows, 0) << sql;
  }

  // The server on PostgreSQL knows the user and hands out new ids after the imported ones.
  StartServers(1);
  EXPECT_EQ(PostStatus(Port(0), "login.php", {{"email", "mover@example.com"}, {"password", "secret-pass"}}), "1");
  EXPECT_FALSE(Register(Port(0), "newcomer@example.com").empty());
  EXPECT_EQ(Count(to, "SELECT COUNT(*) FROM users WHERE email = ?1", "MOVER@example.com"), 1);
}

TEST_F(SharedStorageTest, ATransactionAFailedStatementBrokeIsNotReportedCommitted) {
  Database db;
  auto opened = db.Open(url_);
  ASSERT_TRUE(opened) << opened.error();
  Transaction tx(db, "user:twice");
  ASSERT_TRUE(tx.Ok()) << tx.Error();
  const char* insert =
      "INSERT INTO users (id, email, password_hash, created_at, updated_at) VALUES ('u1', ?1, 'h', 'now', 'now')";
  EXPECT_TRUE(db.Prepare(insert).Bind(1, "one@example.com").Run());
  Statement again = db.Prepare(insert);
  again.Bind(1, "two@example.com");
  EXPECT_FALSE(again.Run());
  EXPECT_TRUE(again.ConstraintViolated());
  EXPECT_FALSE(tx.Commit());
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM users WHERE email = ?1", "one@example.com"), 0);
}

TEST_F(SharedStorageTest, ConnectionsTheDatabaseDropsAreReplacedWithoutFailingRequests) {
  servers_.push_back(std::make_unique<testsupport::ServerProcess>());
  auto listening = servers_[0]->Start(
      kServerBinary, {"--db", url_, "--data", dir_ + "/data", "--seed", "demo", "--db-connections", "2"});
  ASSERT_TRUE(listening) << listening.error();
  // A search's only query fails the answer when it fails.
  const Fields search{{"sortby", "category"}, {"name", "Pyramid"}};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(PostStatus(Port(0), "getplacebyname.php", search), "1");

  // As a restart of the database would: every connection of the server's is cut.
  Database admin;
  auto opened = admin.Open(TestStorage::PostgresUrl(), /*migrate=*/false);
  ASSERT_TRUE(opened) << opened.error();
  const std::string schema = url_.substr(url_.rfind('=') + 1);
  Statement cut = admin.Prepare(
      "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = ?1 AND pid <> "
      "pg_backend_pid()");
  cut.Bind(1, schema);
  ASSERT_TRUE(cut.Step()) << cut.Error();
  EXPECT_GE(cut.Int(0), 1);

  for (int i = 0; i < 4; ++i) EXPECT_EQ(PostStatus(Port(0), "getplacebyname.php", search), "1") << i;
  EXPECT_FALSE(Register(Port(0), "after-the-cut@example.com").empty());
}

TEST(PrintableLocation, LeavesOutTheUrlsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"/var/lib/waymark/waymark.db", "/var/lib/waymark/waymark.db"},
      {"postgresql://waymark:s3cret@db.example:5432/waymark", "postgresql://waymark:***@db.example:5432/waymark"},
      {"postgres://u:p@w@host/db?sslmode=require", "postgres://u:***@host/db?sslmode=require"},
      {"postgresql://waymark@/waymark?host=/run/postgresql", "postgresql://waymark@/waymark?host=/run/postgresql"},
      {"postgresql:///waymark", "postgresql:///waymark"},
      {"postgresql://db/w?user=u&password=s3cret&sslmode=require",
       "postgresql://db/w?user=u&password=***&sslmode=require"},
      {"postgresql://db/w?password=s3cret", "postgresql://db/w?password=***"},
  };
  for (const auto& [location, printable] : cases) EXPECT_EQ(PrintableLocation(location), printable) << location;
}

}  // namespace
}  // namespace server::testing
