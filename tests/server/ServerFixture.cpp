/*
 * Runs a demo server on a clock that the test sets, and gives tests the ways to reach it. SetUp
 * fixes the time, fills in the options, starts the server and only then makes the client, which
 * needs the port. Requests go out through that client, and the JSON helpers pass their answers
 * through one reader that reports a missing or unreadable answer as a test failure. A separate
 * database connection, opened on first use, lets tests look at what the server stored.
 */
#include "tests/server/ServerFixture.h"

#include <utility>

namespace server::testing {

namespace {
// Reads the port, so the server has to be started first. The timeouts are in seconds and turn a
// server that hangs into a failed request.
std::unique_ptr<httplib::Client> ClientOf(testsupport::DemoServer& server) {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", server.Port());
  client->set_connection_timeout(5);
  client->set_read_timeout(20);
  return client;
}
}  // namespace

void ServerFixture::SetUp() {
  SetNow(2030, 6, 15, 10, 20);
  ServerOptions& options = server_.options;
  options.threads = 16;
  options.limits = limits_;
  // The clock holds its own copy of the pointer instead of the fixture. SetNow stores through the
  // same pointer, so it moves the time of a server that is already running.
  auto now = now_;
  options.clock = [now] { return std::chrono::system_clock::from_time_t(now->load()); };
  // Called after the defaults above, so a derived fixture can replace any of them.
  Configure(options);
  auto started = server_.Start();
  // A storage that is not available skips the test; every other failed start falls through to the
  // assertion.
  if (!started && server_.Unavailable()) GTEST_SKIP() << started.error();
  ASSERT_TRUE(started) << started.error();
  client_ = ClientOf(server_);
}

void ServerFixture::TearDown() {
  client_.reset();
  db_.reset();
  server_.Stop();  // the folder and the storage go with the fixture
}

// meanwhile runs while the server is down, and change after it, so new options can depend on what
// it did. The options object is kept, so changes add up over restarts, and Configure is not called
// again.
void ServerFixture::Restart(const std::function<void(ServerOptions&)>& change, const std::function<void()>& meanwhile) {
  client_.reset();
  server_.Stop();
  if (meanwhile) meanwhile();
  if (change) change(server_.options);
  auto started = server_.Start();
  ASSERT_TRUE(started) << started.error();
  client_ = ClientOf(server_);
}

void ServerFixture::SetNow(int year, int month, int day, int hour, int minute) {
  now_->store(LocalTime(year, month, day, hour, minute));
}

// Names and values are encoded, so a value "1&2" travels as 1%262 and cannot start a new field.
// Fields keep their order, and no token is added.
httplib::Result ServerFixture::PostRaw(const std::string& file, const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return client_->Post(("/api/" + file).c_str(), body, "application/x-www-form-urlencoded");
}

namespace {

// Returns an empty document after a failure, so the test goes on. The HTTP status is not looked
// at, only the body.
JsonDocument ReadAnswer(const httplib::Result& res, const std::string& file) {
  if (!res) {
    ADD_FAILURE() << "no answer from " << file;
    return {};
  }
  auto json = JsonDocument::Parse(res->body);
  if (!json) {
    ADD_FAILURE() << json.error() << ": " << res->body;
    return {};
  }
  return *std::move(json);
}

}  // namespace

// The fields are taken by value, so adding the token leaves the caller's list as it was.
JsonDocument ServerFixture::Post(const std::string& file, Fields fields, bool addToken) {
  if (addToken) fields.insert(fields.begin(), {"token", kDefaultToken});
  return ReadAnswer(PostRaw(file, fields), file);
}

JsonDocument ServerFixture::PostMultipart(const std::string& file, const httplib::MultipartFormDataItems& items) {
  return ReadAnswer(client_->Post(("/api/" + file).c_str(), items), file);
}

// Sends a named photo with no content. A refused signup is reported without stopping, since a
// gtest ASSERT cannot be used in a function that returns a value.
std::string ServerFixture::Register(const std::string& email, const std::string& password) {
  httplib::MultipartFormDataItems items = {
      {"token", kDefaultToken, "", ""},
      {"firstname", "Ana", "", ""},
      {"surname", "Lopez", "", ""},
      {"birthdate", "12-03-1990", "", ""},
      {"gender", "Female", "", ""},
      {"phone_number", "0100", "", ""},
      {"email", email, "", ""},
      {"password", password, "", ""},
      {"profile_photo", "", "Profilephot.png", "image/png"},
      {"address", "Cairo", "", ""},
      {"profession", "Guide", "", ""},
      {"relationship_status", "Single", "", ""},
  };
  JsonDocument answer = PostMultipart("signup.php", items);
  EXPECT_EQ(answer["status_code"], "1") << answer;
  return StringOf(answer["data"][0]["id"]);
}

PlaceInfo ServerFixture::Place(const std::string& name) { return ReadDemoPlace(Db(), name); }

// The query gives no order, so callers must not count on one.
std::vector<std::string> ServerFixture::AllQrCodes() {
  std::vector<std::string> codes;
  Statement st = Db().Prepare("SELECT code FROM qr_codes");
  while (st.Step()) codes.push_back(st.Text(0));
  return codes;
}

Database& ServerFixture::Db() {
  if (!db_) {
    db_ = std::make_unique<Database>();
    auto opened = db_->Open(server_.Database());
    EXPECT_TRUE(opened) << opened.error();
  }
  return *db_;
}

// The date and time match the clock set in SetUp; a test that calls SetNow has to replace them
// itself if they should agree.
Fields ServerFixture::CheckinAt(const std::string& userId, double lat, double lng, const std::string& qr,
                                const std::string& placeId, const std::string& googlePlaceId) {
  char latText[32];
  char lngText[32];
  std::snprintf(latText, sizeof latText, "%.7f", lat);
  std::snprintf(lngText, sizeof lngText, "%.7f", lng);
  return Fields{{"qr", qr},
                {"user_id", userId},
                {"place_id", placeId},
                {"lattitude", latText},
                {"longitude", lngText},
                {"radius", "100"},
                {"google_place_id", googlePlaceId},
                {"current_date", "2030-06-15"},
                {"current_time", "10:20:00"}};
}

}  // namespace server::testing
