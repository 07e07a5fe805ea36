// Two waymark-server processes on one database whose machines sit in zones 26 hours apart
// (UTC-12 and UTC+14: their local dates always differ): days are counted in the one zone the
// operator names, and a reset link lives as long whichever server opens it. Runs on an SQLite
// file, or on PostgreSQL under scripts/with-postgres.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/json/JsonValue.h"
#include "server/core/CivilTime.h"
#include "server/core/ServerOptions.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/server/TestStorage.h"
#include "tests/support/ServerProcess.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;
using platform::json::JsonDocument;

const std::string kServerBinary = std::string(WAYMARK_BIN_DIR) + "/waymark-server";
// POSIX names the offset with the sign reversed: Etc/GMT+12 is twelve hours behind UTC.
const std::string kBehindZone = "Etc/GMT+12";
const std::string kAheadZone = "Etc/GMT-14";

std::string FormBody(const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

JsonDocument Post(int port, const std::string& file, Fields fields) {
  fields.insert(fields.begin(), {"token", kDefaultToken});
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30);
  auto res = client.Post("/api/" + file, FormBody(fields), "application/x-www-form-urlencoded");
  if (!res) return *JsonDocument::Parse(R"({"status_code":"none"})");
  return JsonDocument::Parse(res->body).value_or(*JsonDocument::Parse(R"({"status_code":"garbled"})"));
}

class DayZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestStorage::WantsPostgres() && TestStorage::PostgresUrl().empty()) {
      GTEST_SKIP() << "no PostgreSQL: run the tests under scripts/with-postgres";
    }
    std::string pattern = (fs::temp_directory_path() / "wm-dayzone-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    auto created = storage_.Create(dir_ + "/waymark.db");
    ASSERT_TRUE(created) << created.error();
    location_ = *created;
  }
  void TearDown() override {
    servers_.clear();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // A server process whose machine lies in `machineZone`, on the shared database and data
  // folder; `extra` are further flags. Started one after the other, so one seeds the demo.
  int StartServer(const std::string& machineZone, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"TZ=" + machineZone, kServerBinary, "--db", location_, "--data",
                                     dir_ + "/data",      "--seed",      "demo"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto process = std::make_unique<testsupport::ServerProcess>();
    auto listening = process->Start("/usr/bin/env", args);
    EXPECT_TRUE(listening) << listening.error();
    servers_.push_back(std::move(process));
    return servers_.back()->Port();
  }

  std::string DemoUserId(int port) {
    JsonDocument login = Post(port, "login.php", {{"email", "demo@waymark.test"}, {"password", "waymark-demo"}});
    EXPECT_EQ(login["status_code"].String().value_or(""), "1") << login.Dump();
    return std::string(login["data"][0]["id"].String().value_or(""));
  }

  // The reset links written into the shared outbox so far.
  std::vector<std::string> ResetTokens() const {
    std::vector<std::string> tokens;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_) / "data" / "outbox" / "new", ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string mail = text.str();
      size_t at = mail.find("/reset?token=");
      if (at != std::string::npos) tokens.push_back(mail.substr(at + 13, 64));
    }
    return tokens;
  }

  std::string dir_;
  std::string location_;
  TestStorage storage_;
  std::vector<std::unique_ptr<testsupport::ServerProcess>> servers_;
};

TEST_F(DayZoneTest, ServersInZonesADayApartCountOneDayForACheckin) {
  const int behind = StartServer(kBehindZone, {"--day-zone", "UTC"});
  const int ahead = StartServer(kAheadZone, {"--day-zone", "UTC"});
  const std::string user = DemoUserId(behind);
  ASSERT_FALSE(user.empty());
  Database db;
  auto opened = db.Open(location_);
  ASSERT_TRUE(opened) << opened.error();
  const PlaceInfo pyramid = ReadDemoPlace(db, "Great Pyramid of Giza");
  char lat[32], lng[32];
  std::snprintf(lat, sizeof lat, "%.7f", pyramid.lat);
  std::snprintf(lng, sizeof lng, "%.7f", pyramid.lng);
  const Fields checkin{
      {"qr", pyramid.qr},          {"user_id", user}, {"place_id", ""},        {"lattitude", lat},
      {"longitude", lng},          {"radius", "100"}, {"google_place_id", ""}, {"current_date", "2030-06-15"},
      {"current_time", "10:20:00"}};

  JsonDocument first = Post(behind, "checkin.php", checkin);
  EXPECT_EQ(first["status_code"].String().value_or(""), "1") << first.Dump();
  // Each machine's own date differs from the other's, the deployment's day does not.
  JsonDocument second = Post(ahead, "checkin.php", checkin);
  EXPECT_EQ(second["status_code"].String().value_or(""), "0") << second.Dump();
  EXPECT_NE(second["message"].String().value_or("").find("today"), std::string::npos) << second.Dump();
}

TEST_F(DayZoneTest, AResetLinkLivesAsLongOnAServerInAnotherZone) {
  const int behind = StartServer(kBehindZone, {});
  const int ahead = StartServer(kAheadZone, {});
  std::set<std::string> seen;
  for (auto [asked, opened] : {std::pair{behind, ahead}, std::pair{ahead, behind}}) {
    JsonDocument answer = Post(asked, "forgotpassword.php", {{"email", "demo@waymark.test"}});
    ASSERT_EQ(answer["status"].String().value_or(""), "1") << answer.Dump();
    std::string token;
    for (int i = 0; i < 2000 && token.empty(); ++i) {
      for (const std::string& t : ResetTokens()) {
        if (seen.insert(t).second) token = t;
      }
      if (token.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(token.empty()) << "the reset mail did not arrive";
    httplib::Client client("127.0.0.1", opened);
    client.set_read_timeout(30);
    auto page = client.Get("/reset?token=" + token);
    ASSERT_TRUE(page);
    // The server that took the request and the one that opens its link are 26 hours apart
    // on their clocks; the link opens its form on either.
    EXPECT_NE(page->body.find("Choose a new password"), std::string::npos) << page->body;
  }
}

// Zones the tz database does not hold are refused, not read as UTC in silence.
TEST(DayZoneName, UnknownOrClimbingNamesAreRefused) {
  for (const char* name :
       {"", "Mars/Olympus_Mons", "../../etc/passwd", "/etc/localtime", "Europe/Berlin;rm", "Europe/../../etc/shadow"}) {
    const auto used = UseDayZone(name);
    EXPECT_FALSE(used) << name;
    EXPECT_FALSE(used.error().empty()) << name;
  }
}

}  // namespace
}  // namespace server::testing
