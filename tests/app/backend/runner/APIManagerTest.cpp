// The backend client against a real HTTP server on loopback: the common request sequence,
// its failures, and every operation's form as the server parsed it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/OperationCatalog.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Popup.h"
#include "platform/web/WebRequest.h"
#include "scene/BootScene.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestHttpServer.h"

namespace {

using app::APIManager;
using app::BackendSettings;
using platform::Debug;
using platform::Engine;
using platform::nav::Popup;
using testsupport::RecordedRequest;
using testsupport::TestHttpServer;

// Runs the backend client inside the real boot scene against a local server and checks what the
// server received, what the callbacks got, which popups showed and what was logged. A test sets
// its routes and settings, calls Boot, starts an operation and then runs frames until its
// condition holds. An operation first probes the connection and posts only if that succeeds, and
// the start of the app makes a probe of its own that also counts as a request. Two tables, one of
// expected forms and logs and one of direct calls, feed the tests that go through the operations.
constexpr const char* kOffline = "http://127.0.0.1:9/";  // discard port: nobody listens

// The backend settings are global to the process. The fixture changes its own copy, installs it in
// Boot and restores the old one after each test.
class BackendRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/ping", TestHttpServer::Reply(200, "<html>ok</html>", "text/html"));
    settings.BASEURL = server.Url("/api/");
    settings.probeUrl = server.Url("/ping");
    settings.USERTOKEN = "test-token";
  }
  void TearDown() override { BackendSettings::Current() = saved; }

  // Builds the real boot scene once the settings are final.
  void Boot() {
    // Installed before the scene is built, because the start-up probe already uses it. A change to
    // the fixture's copy after Boot has no effect.
    BackendSettings::Current() = settings;
    engine = std::make_unique<Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  }

  // Returns false when the time runs out. A caller that ignores the result simply goes on after
  // the limit.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    return testsupport::RunFramesUntil(*engine, done, seconds);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(1.0 / 60);
  }
  // The popups belong to the boot scene, so these helpers may be used only after Boot.
  Popup& Internet() { return *Popup::Find(app::names::popup::kInternet); }
  Popup& Loading() { return *Popup::Find(app::names::popup::kLoading); }
  bool InternetShown() { return Internet().IsShown(); }
  // front() on an empty list is undefined, so a popup without labels reads as an empty text.
  std::string InternetText() { return Internet().labels().empty() ? "" : Internet().labels().front(); }

  // Filled when the fixture is constructed, which is before Boot can replace the current settings.
  BackendSettings saved = BackendSettings::Current();
  BackendSettings settings;
  TestHttpServer server;
  Debug::Capture log;
  // Declared last and so destroyed first: the client inside it is gone before the log capture and
  // the server are.
  std::unique_ptr<Engine> engine;
};

TEST_F(BackendRunner, StartupProbeOfflineShowsTheInternetPopup) {
  settings.probeUrl = kOffline;
  Boot();
  ASSERT_TRUE(RunUntil([&] { return InternetShown(); }));
  EXPECT_EQ(InternetText(), "Please check your internet connection!");
  EXPECT_TRUE(log.Contains("WWW Error : "));
}

TEST_F(BackendRunner, StartupProbeOnlineShowsNothing) {
  Boot();
  // Reaching the server is only half of the probe. The two waits below let the client receive the
  // answer and act on it, since a popup would appear only then.
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));  // the probe, at start
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() == 0; }));
  Frames(2);
  EXPECT_FALSE(InternetShown());
}

// An operation while offline: the check fails first, so no loading popup and no callback.
TEST_F(BackendRunner, OperationOfflineNeverReachesTheCallback) {
  settings.probeUrl = kOffline;
  Boot();
  // The start-up probe fails too and shows the same popup with the same text. It is waited for,
  // hidden and its log cleared, so what follows belongs to the two operations.
  RunUntil([&] { return InternetShown(); });  // the start-up probe
  Internet().Hide();
  log.Clear();
  bool called = false;
  APIManager::Instance().OnLoginClick("a@b.eg", "pw", [&](const std::string&) { called = true; });
  APIManager::Instance().OnSearch("1", "giza", [&](const std::string&) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return InternetShown(); }));
  // Thirty frames of 1/60 s are half a second of engine time in which a late callback would show
  // itself.
  Frames(30);
  EXPECT_FALSE(called);
  EXPECT_EQ(InternetText(), "Please check your internet connection!");
  // Counts every showing, so a loading popup that opened and closed again in the meantime would be
  // noticed.
  EXPECT_EQ(Loading().ShowCount(), 0);
  // Two failed checks, but only the login says so: the search stays silent.
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "not connected"), 1);
  // Not even a probe arrives here, since the probe address points elsewhere.
  EXPECT_EQ(server.RequestCount(), 0u);
}

// An HTTP status of 500 is still an answer: its body goes to the callback and the Internet popup
// stays away. That popup is for requests that got no answer at all.
TEST_F(BackendRunner, HttpErrorBodyReachesTheCallbackUnchanged) {
  const std::string html = "<html><body><h1>500 Internal Server Error</h1>\n</body></html>";
  server.Post("/api/login.php", TestHttpServer::Reply(500, html, "text/html"));
  Boot();
  std::string body;
  bool called = false;
  APIManager::Instance().OnLoginClick("a@b.eg", "pw", [&](const std::string& b) {
    called = true;
    body = b;
  });
  ASSERT_TRUE(RunUntil([&] { return called; }));
  EXPECT_EQ(body, html);
  // Shown once and hidden again: the count proves the first half, and the state below the second.
  EXPECT_EQ(Loading().ShowCount(), 1);
  EXPECT_FALSE(Loading().IsShown());
  EXPECT_FALSE(InternetShown());
}

TEST_F(BackendRunner, NetworkFailureOfThePostShowsItsErrorText) {
  settings.BASEURL = std::string(kOffline) + "api/";  // probe fine, endpoint unreachable
  Boot();
  bool called = false;
  APIManager::Instance().OnOrderPlace("1", "2", "2026-12-24", "9:00", "10:00", "1",
                                      [&](const std::string&) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return InternetShown(); }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(Loading().IsShown());
  // A different text from the failed probe's shows that it was the post that failed and not the
  // check before it.
  EXPECT_NE(InternetText(), "Please check your internet connection!");
  EXPECT_FALSE(InternetText().empty());
  EXPECT_TRUE(log.HasLine(InternetText())) << "the error text goes to the log too";
}

// Both operations post to the same address, so the path cannot tell their answers apart.
TEST_F(BackendRunner, TwoOperationsInOneFrameEachGetTheirOwnBody) {
  server.Post("/api/getplacebyname.php", [](const RecordedRequest& r, httplib::Response& res) {
    // The answer repeats the request's sortby: the search gets "category" as its message and the
    // other call gets "collectable". An answer handed to the wrong callback would carry the wrong
    // word.
    res.set_content(R"({"status_code":"1","message":")" + r.Field("sortby")->value + "\"}", "application/json");
  });
  Boot();
  std::string search, around;
  APIManager::Instance().OnSearch("7", "Giza", [&](const std::string& b) { search = b; });
  APIManager::Instance().OnCheckAround("7", "31.1", "29.9", "100", "QR", [&](const std::string& b) { around = b; });
  ASSERT_TRUE(RunUntil([&] { return !search.empty() && !around.empty(); }));
  EXPECT_NE(search.find("category"), std::string::npos);
  EXPECT_NE(around.find("collectable"), std::string::npos);
}

TEST_F(BackendRunner, LoginAndRegistrationAnswersNeverReachTheLog) {
  // The same password stands in the requests and in the answers, so one search of the log covers
  // both directions.
  const std::string answer = R"({"status_code":"1","data":[{"id":"1","password":"hunter2-secret"}]})";
  server.Post("/api/login.php", TestHttpServer::Reply(200, answer, "application/json"));
  server.Post("/api/signup.php", TestHttpServer::Reply(200, answer, "application/json"));
  Boot();
  int answers = 0;
  auto count = [&](const std::string&) { ++answers; };
  APIManager::Instance().OnLoginClick("a@b.eg", "hunter2-secret", count);
  APIManager::Instance().OnRegisterButtonClick("F", "L", "12-03-1990", "Male", "123", "a@b.eg", "hunter2-secret",
                                               {1, 2, 3}, "Addr", "Prof", "Single", count);
  ASSERT_TRUE(RunUntil([&] { return answers == 2; }));
  EXPECT_FALSE(log.Contains("hunter2-secret"));
  const auto lines = log.Lines();
  // One line for each of the two operations. Whole lines are compared, so a line with the body
  // behind the prefix would not count.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Data: "), 2) << "the prefix alone";
  EXPECT_TRUE(log.HasLine("Photo :::byte[]"));
  auto* summary = APIManager::Instance()._text.Get();
  ASSERT_NE(summary, nullptr);
  // The password belongs between the e-mail address and "Addr" in the order of the arguments, and
  // the summary leaves it out along with the photo.
  EXPECT_EQ(summary->text, "F L 12-03-1990 Male 123 a@b.eg Addr Prof Single");
}

TEST_F(BackendRunner, AnswerForADestroyedReceiverIsDropped) {
  server.Post("/api/checkin_list.php", [&](const RecordedRequest&, httplib::Response& res) {
    // Holds the answer back long enough for the receiver to be destroyed between the post and its
    // answer.
    server.Pause(std::chrono::milliseconds(100));
    res.set_content(R"({"status_code":"1"})", "application/json");
  });
  Boot();
  struct Receiver : platform::Component {
    int calls = 0;
    void OnAnswer(const std::string&) { ++calls; }
  };
  platform::GameObject* holder = engine->CreateGameObject("Receiver");
  auto* receiver = holder->AddComponent<Receiver>();
  // BindText ties the callback to the component, where a plain lambda would keep a pointer to it
  // and call through that after the destruction.
  APIManager::Instance().OnCheckinListInfo("1", "0", "10", app::BindText(receiver, &Receiver::OnAnswer));
  // Looks for the post itself, because the probes are among the recorded requests as well.
  auto posted = [&] {
    for (const auto& r : server.Requests())
      if (r.method == "POST") return true;
    return false;
  };
  ASSERT_TRUE(RunUntil(posted));
  engine->Destroy(holder);
  Frames(1);
  // This line shows that the answer did come in, after the receiver was gone. Without it the test
  // could end before there was anything to drop.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Check In Response: "); }));
  Frames(5);  // no crash, nothing delivered to freed memory (ASan would tell)
  // The object is looked up by name, as the receiver pointer must not be used after the
  // destruction.
  EXPECT_EQ(engine->Find("Receiver"), nullptr);
}

TEST_F(BackendRunner, DestroyingTheClientStopsItsRequestsAndCallbacks) {
  server.Post("/api/checkin.php", [&](const RecordedRequest&, httplib::Response& res) {
    server.Pause(std::chrono::milliseconds(200));
    res.set_content(R"({"status_code":"1"})", "application/json");
  });
  Boot();
  bool called = false;
  APIManager::Instance().OnCheckin("qr", "1", "", "", "30.0", "31.0", "100", "2026-12-22", "10:00:00",
                                   [&](const std::string&) { called = true; });
  // "connected" is logged once the check has passed, so together with work in flight it means the
  // client is destroyed in the middle of its operation.
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() > 0 && log.Contains("connected"); }));
  // Taken while the client exists; afterwards it serves only to ask for the count of its routines.
  const platform::Component* api = &APIManager::Instance();
  engine->Destroy(engine->Find("Managers/APIManager"));
  RunUntil([&] { return server.RequestCount() >= 2; }, 5);
  // 400 ms of real time is twice as long as the server holds its answer, so a callback that was
  // still alive would have been called by the end.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) Frames(1);
  EXPECT_FALSE(called);
  EXPECT_EQ(engine->RunningRoutineCount(api), 0u) << "the client's routines went with it";
}

// ---- every operation's form and log, as the server and the log saw them ---------------------

// Argument i of each call carries A(i); the first holds characters a form must escape.
std::string A(std::size_t i) { return i == 0 ? "a&b=c d+é" : "v" + std::to_string(i); }
// Must equal the USERTOKEN that SetUp installs. These strings also have to stay above the tables
// that use them, as globals in one file are initialised in the order they are written.
const std::string kToken = "test-token";
const std::string kAnswer = R"({"status_code":"1","message":"ok"})";
const std::string kUrlEncoded = " POST form request (url-encoded)";
const std::string kMultipart = " POST form request (multipart)";

// What one operation is expected to do. The entry is the name by which the catalogue finds it, and
// the other members are compared with what the server, the loading popup and the log show.
struct OperationCase {
  std::string entry;
  std::string path;
  std::vector<std::pair<std::string, std::string>> fields;  // in sending order; "profile_photo" is the file part
  // Kept apart from hidesLoading because the two are independent: OnCheckAround hides the popup
  // without ever showing it.
  bool showsLoading;
  bool hidesLoading;
  std::vector<std::string> log;  // every line the operation writes, in order
};

// The index in A(i) tells which argument ends up in which field, and the two orders can differ:
// OnCheckin takes the Google place id as argument 3 but posts it after the radius, argument 6.
// Login and registration expect a bare "Data: " line, because their answers are kept out of the
// log.
const std::vector<OperationCase> kOperations = {
    {"OnLoginClick",
     "/api/login.php",
     {{"token", kToken}, {"email", A(0)}, {"password", A(1)}},
     true,
     true,
     {"connected", "Login API" + kUrlEncoded, "Data: "}},
    {"OnRegisterButtonClick",
     "/api/signup.php",
     {{"token", kToken},
      {"firstname", A(0)},
      {"surname", A(1)},
      {"birthdate", A(2)},
      {"gender", A(3)},
      {"phone_number", A(4)},
      {"email", A(5)},
      {"password", A(6)},
      {"profile_photo", A(7)},
      {"address", A(8)},
      {"profession", A(9)},
      {"relationship_status", A(10)}},
     true,
     true,
     {"Photo :::byte[]", "Login API" + kMultipart, "Data: "}},
    {"OnEditProfileClick",
     "/api/update_profile.php",
     {{"token", kToken},
      {"id", A(0)},
      {"firstname", A(1)},
      {"surname", A(2)},
      {"birthdate", A(3)},
      {"gender", A(4)},
      {"phone_number", A(5)},
      {"email", A(6)},
      {"profile_photo", A(7)},
      {"address", A(8)},
      {"profession", A(9)},
      {"relationship_status", A(10)}},
     true,
     true,
     {"Edit" + kMultipart, "Data: " + kAnswer}},
    {"OnSearch",
     "/api/getplacebyname.php",
     {{"user_id", A(0)}, {"token", kToken}, {"sortby", "category"}, {"name", A(1)}},
     false,
     false,
     {"search" + kUrlEncoded, "Data: " + kAnswer}},
    {"OnChangePasswordClick",
     "/api/change_password.php",
     {{"token", kToken}, {"id", A(0)}, {"old_password", A(1)}, {"password", A(2)}},
     true,
     true,
     {"change password" + kUrlEncoded, "Data: " + kAnswer}},
    {"OnCheckAvailable",
     "/api/slotavailable.php",
     {{"token", kToken},
      {"user_id", A(0)},
      {"place_id", A(1)},
      {"date", A(2)},
      {"start_time", A(3)},
      {"end_time", A(4)}},
     true,
     true,
     {"connected", "Login API" + kUrlEncoded, "Data: " + kAnswer}},
    {"OnOrderPlace",
     "/api/placeorder.php",
     {{"token", kToken},
      {"user_id", A(0)},
      {"place_id", A(1)},
      {"date", A(2)},
      {"start_time", A(3)},
      {"end_time", A(4)},
      {"type", A(5)}},
     true,
     true,
     {"connected", "Login API" + kUrlEncoded, "Data: " + kAnswer}},
    {"OnCheckinListInfo",
     "/api/checkin_list.php",
     {{"token", kToken}, {"user_id", A(0)}, {"start", A(1)}, {"end", A(2)}},
     false,
     false,
     {"connected", "Check In Api" + kUrlEncoded, "Check In Response: " + kAnswer}},
    {"OnCheckAround",
     "/api/getplacebyname.php",
     {{"user_id", A(0)},
      {"token", kToken},
      {"sortby", "collectable"},
      {"lattitude", A(1)},
      {"longitude", A(2)},
      {"radius", A(3)},
      {"collectable_Type", A(4)}},
     false,
     true,
     {"Check Around Data: " + kAnswer}},
    {"OncalenderClick",
     "/api/next_checkins.php",
     {{"token", kToken}, {"user_id", A(0)}, {"month", A(1)}, {"year", A(2)}, {"place_type", A(3)}},
     true,
     true,
     {"connected", "Data: " + kAnswer}},
    {"OnCollprogressclick",
     "/api/collectable_process.php",
     {{"token", kToken}, {"user_id", A(0)}, {"sort", A(1)}, {"start", A(2)}, {"end", A(3)}},
     true,
     true,
     {"connected", "Load Coll Progress  :" + kAnswer}},
    {"OnCategoryprogressclick",
     "/api/category_progress.php",
     {{"token", kToken}, {"user_id", A(0)}, {"sort", A(1)}, {"start", A(2)}, {"end", A(3)}},
     true,
     true,
     {"connected", "Load cat :" + kAnswer}},
    {"OnForgetPasswordclick",
     "/api/forgotpassword.php",
     {{"token", kToken}, {"email", A(0)}},
     true,
     true,
     {"connected", "Data: " + kAnswer}},
    {"OnGoolePlaceAdded",
     "/api/google_place.php",
     {{"token", kToken}, {"user_id", A(0)}, {"place_name", A(1)}, {"lat", A(2)}, {"lng", A(3)}},
     true,
     true,
     {"connected", "Load cat :" + kAnswer}},
    {"OnCheckin",
     "/api/checkin.php",
     {{"token", kToken},
      {"qr", A(0)},
      {"user_id", A(1)},
      {"place_id", A(2)},
      {"lattitude", A(4)},
      {"longitude", A(5)},
      {"radius", A(6)},
      {"google_place_id", A(3)},
      {"current_date", A(7)},
      {"current_time", A(8)}},
     true,
     true,
     {"connected", "Load cat :" + kAnswer}},
};

TEST_F(BackendRunner, EveryOperationPostsItsFormAndWritesItsLog) {
  // Two rows share getplacebyname.php, so that route is registered twice, with the same answer
  // both times.
  for (const auto& c : kOperations) server.Post(c.path, TestHttpServer::Reply(200, kAnswer, "application/json"));
  Boot();
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));  // the start-up probe
  // The start-up probe has to be over completely, or its traffic and log lines would mix with
  // those of the first operation.
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() == 0; }));
  for (const auto& c : kOperations) {
    SCOPED_TRACE(c.entry);
    const app::Operation* op = app::FindOperation(c.entry);
    ASSERT_NE(op, nullptr);
    server.ClearRequests();
    log.Clear();
    // Shown by hand, so that an operation which does not show it still tells whether it hides it.
    Loading().Show();
    // Taken after the showing by hand, so that the difference counts only the operation's own.
    const int loadingBefore = Loading().ShowCount();
    std::vector<std::string> args;
    // The catalogue decides how many values are passed: A(0) to the last index of its argument
    // list.
    for (std::size_t i = 0; i < op->arguments.size(); ++i) args.push_back(A(i));
    bool answered = false;
    std::string body;
    const platform::Result<void> started =
        app::InvokeOperation(APIManager::Instance(), c.entry, args, [&](const std::string& b) {
          answered = true;
          body = b;
        });
    // A call that could not be started would never answer, so its error is reported here and not
    // as a timeout.
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    EXPECT_EQ(body, kAnswer);
    const auto requests = server.Requests();
    // Exactly two: a repeated probe or a second post would fail here.
    ASSERT_EQ(requests.size(), 2u) << "probe, then the post";
    EXPECT_EQ(requests[0].path, "/ping");
    const RecordedRequest& post = requests[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, c.path);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& f : post.fields) fields.emplace_back(f.name, f.value);
    // Compares names, values and order in one go. The values are what the server decoded, so
    // "a&b=c d+é" comes back whole only if the client escaped it properly.
    EXPECT_EQ(fields, c.fields);
    // The two operations that carry a photo send it as a file part, which the url-encoded form has
    // no room for.
    const bool multipart = c.entry == "OnRegisterButtonClick" || c.entry == "OnEditProfileClick";
    // Found at position 0 means that the type begins with this text; a multipart type goes on with
    // its boundary.
    EXPECT_EQ(post.contentType.find(multipart ? "multipart/form-data" : "application/x-www-form-urlencoded"), 0u)
        << post.contentType;
    for (const auto& f : post.fields) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(f.isFile, f.name == "profile_photo");
      if (f.isFile) {
        EXPECT_EQ(f.fileName, "Profilephot.png");
        EXPECT_EQ(f.contentType, "image/png");
      }
    }
    EXPECT_EQ(Loading().ShowCount() - loadingBefore, c.showsLoading ? 1 : 0);
    // The popup was open before the start, so it is closed now only if the operation closed it.
    EXPECT_EQ(Loading().IsShown(), !c.hidesLoading);
    Loading().Hide();
    // The whole log is compared, so an extra line fails as much as a missing one.
    EXPECT_EQ(log.Lines(), c.log);
  }
  // The registration's summary, from its text arguments without the password.
  auto* summary = APIManager::Instance()._text.Get();
  ASSERT_NE(summary, nullptr);
  // Arguments 6 and 7, the password and the photo, are the ones left out, so v5 is followed by v8.
  EXPECT_EQ(summary->text, A(0) + " v1 v2 v3 v4 v5 v8 v9 v10");
}

// Each entry method posts what a call by its name posts with the same values: it hands its
// arguments, in order, to its own row. A method that swapped two values, or ran another
// row, would differ here.
using Entry = std::function<void(APIManager&, app::TextCallback)>;
// The entry methods take the photo as bytes and a call by name takes it as text. This turns the
// same value into bytes, so both ways can be compared.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every call passes A(0), A(1) and so on in the order of its parameters. A new operation needs a
// row here, or the size check in the test below fails.
const std::vector<std::pair<std::string, Entry>> kEntryCalls = {
    {"OnLoginClick", [](APIManager& a, app::TextCallback cb) { a.OnLoginClick(A(0), A(1), cb); }},
    {"OnRegisterButtonClick",
     [](APIManager& a, app::TextCallback cb) {
       a.OnRegisterButtonClick(A(0), A(1), A(2), A(3), A(4), A(5), A(6), Bytes(A(7)), A(8), A(9), A(10), cb);
     }},
    {"OnEditProfileClick",
     [](APIManager& a, app::TextCallback cb) {
       a.OnEditProfileClick(A(0), A(1), A(2), A(3), A(4), A(5), A(6), Bytes(A(7)), A(8), A(9), A(10), cb);
     }},
    {"OnSearch", [](APIManager& a, app::TextCallback cb) { a.OnSearch(A(0), A(1), cb); }},
    {"OnChangePasswordClick",
     [](APIManager& a, app::TextCallback cb) { a.OnChangePasswordClick(A(0), A(1), A(2), cb); }},
    {"OnCheckAvailable",
     [](APIManager& a, app::TextCallback cb) { a.OnCheckAvailable(A(0), A(1), A(2), A(3), A(4), cb); }},
    {"OnOrderPlace",
     [](APIManager& a, app::TextCallback cb) { a.OnOrderPlace(A(0), A(1), A(2), A(3), A(4), A(5), cb); }},
    {"OnCheckinListInfo", [](APIManager& a, app::TextCallback cb) { a.OnCheckinListInfo(A(0), A(1), A(2), cb); }},
    {"OnCheckAround", [](APIManager& a, app::TextCallback cb) { a.OnCheckAround(A(0), A(1), A(2), A(3), A(4), cb); }},
    {"OncalenderClick", [](APIManager& a, app::TextCallback cb) { a.OncalenderClick(A(0), A(1), A(2), A(3), cb); }},
    {"OnCollprogressclick",
     [](APIManager& a, app::TextCallback cb) { a.OnCollprogressclick(A(0), A(1), A(2), A(3), cb); }},
    {"OnCategoryprogressclick",
     [](APIManager& a, app::TextCallback cb) { a.OnCategoryprogressclick(A(0), A(1), A(2), A(3), cb); }},
    {"OnForgetPasswordclick", [](APIManager& a, app::TextCallback cb) { a.OnForgetPasswordclick(A(0), cb); }},
    {"OnGoolePlaceAdded", [](APIManager& a, app::TextCallback cb) { a.OnGoolePlaceAdded(A(0), A(1), A(2), A(3), cb); }},
    {"OnCheckin", [](APIManager& a,
                     app::TextCallback cb) { a.OnCheckin(A(0), A(1), A(2), A(3), A(4), A(5), A(6), A(7), A(8), cb); }},
};

TEST_F(BackendRunner, EveryEntryMethodPostsWhatACallByItsNamePosts) {
  for (const auto& c : kOperations) server.Post(c.path, TestHttpServer::Reply(200, kAnswer, "application/json"));
  Boot();
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() == 0 && server.RequestCount() == 1; }));
  // Keeps the table complete: an operation added to the catalogue without a direct call here stops
  // the test.
  ASSERT_EQ(kEntryCalls.size(), app::Operations().size());
  // The POST one way of starting the operation sends, as path and fields in order.
  auto posted = [&](const std::function<void(app::TextCallback)>& start) {
    // Forgets the requests of the start before, so the result holds only what this one sends.
    server.ClearRequests();
    bool answered = false;
    start([&](const std::string&) { answered = true; });
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    std::vector<std::string> sent;
    for (const auto& r : server.Requests()) {
      // Skips the connectivity probe, which comes before the post in both ways of calling.
      if (r.method != "POST") continue;
      sent.push_back(r.path);
      // The mark for files makes a photo sent as a plain field differ from one sent as a file,
      // even with the same bytes.
      for (const auto& f : r.fields) sent.push_back(f.name + "=" + f.value + (f.isFile ? " (file)" : ""));
    }
    return sent;
  };
  for (const auto& [entry, call] : kEntryCalls) {
    SCOPED_TRACE(entry);
    const app::Operation* op = app::FindOperation(entry);
    ASSERT_NE(op, nullptr);
    std::vector<std::string> args;
    for (std::size_t i = 0; i < op->arguments.size(); ++i) args.push_back(A(i));
    // The two ways run one after the other, each waiting for its answer, so their requests cannot
    // mix.
    const std::vector<std::string> byMethod = posted([&](app::TextCallback cb) { call(APIManager::Instance(), cb); });
    const std::vector<std::string> byName = posted([&](app::TextCallback cb) {
      const platform::Result<void> started = app::InvokeOperation(APIManager::Instance(), entry, args, cb);
      EXPECT_TRUE(started) << started.error();
    });
    // Two empty lists would compare as equal, and front() below needs an element.
    ASSERT_FALSE(byMethod.empty());
    EXPECT_EQ(byMethod.front(), std::string("/api/") + op->file);
    EXPECT_EQ(byMethod, byName);
  }
}

// `waymark call` passes a photo argument "@FILE" as that file's bytes.
TEST_F(BackendRunner, APhotoArgumentNamesTheFileToSend) {
  server.Post("/api/update_profile.php", TestHttpServer::Reply(200, kAnswer, "application/json"));
  Boot();
  const std::string path = std::string(WAYMARK_SOURCE_DIR) + "/tests/scenarios/data/photo.png";
  std::ifstream in(path, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened reads as empty and stops the test here, before an empty photo
  // could be compared with an empty one.
  ASSERT_GT(png.size(), 8u);
  // The photo is argument 7, and the leading "@" marks the value as the name of a file to read.
  std::vector<std::string> args = {"7", "F", "L", "12-03-1990", "Male", "123", "a@b.eg", "@" + path, "Addr", "P", "S"};
  bool answered = false;
  const platform::Result<void> started = app::InvokeOperation(APIManager::Instance(), "OnEditProfileClick", args,
                                                              [&](const std::string&) { answered = true; });
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  const RecordedRequest* post = nullptr;
  // A copy of the list that has to stay alive as long as post, which points into it.
  const auto requests = server.Requests();
  for (const auto& r : requests)
    if (r.method == "POST") post = &r;
  ASSERT_NE(post, nullptr);
  ASSERT_NE(post->Field("profile_photo"), nullptr);
  // Compared inside EXPECT_TRUE, so that a mismatch does not print the raw bytes of the picture.
  EXPECT_TRUE(post->Field("profile_photo")->value == png) << "the file's bytes, not its name";

  // A file that cannot be read stops the call before anything is checked or posted.
  // The first call's routine ends a frame or two after its answer.
  const platform::Component* api = &APIManager::Instance();
  // Both counts must be at zero before the second call, or the zeros expected after it would say
  // nothing about that call.
  ASSERT_TRUE(
      RunUntil([&] { return platform::BackgroundWork::InFlight() == 0 && engine->RunningRoutineCount(api) == 0; }));
  args[7] = "@" + path + ".missing";
  const platform::Result<void> unreadable =
      app::InvokeOperation(APIManager::Instance(), "OnEditProfileClick", args,
                           [&](const std::string&) { ADD_FAILURE() << "no answer expected"; });
  // The refusal is known as soon as the call returns. No frame is run before the checks below, so
  // they see the state the call itself left.
  EXPECT_FALSE(unreadable);
  // The message gives the path without the "@" of the argument.
  EXPECT_EQ(unreadable.error(), "cannot read " + path + ".missing");
  EXPECT_EQ(engine->RunningRoutineCount(api), 0u) << "no connectivity check started";
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 0u);
}

TEST_F(BackendRunner, ConstantFieldsAndEmptyValues) {
  server.Post("/api/getplacebyname.php", TestHttpServer::Reply(200, "{}", "application/json"));
  Boot();
  int answers = 0;
  APIManager::Instance().OnSearch("3", "", [&](const std::string&) { ++answers; });
  APIManager::Instance().OnCheckAround("3", "31.13420", "29.97920", "100", "AR",
                                       [&](const std::string&) { ++answers; });
  ASSERT_TRUE(RunUntil([&] { return answers == 2; }));
  std::vector<const RecordedRequest*> posts;
  // The pointers in posts lead into this copy, so it has to live as long as they are used.
  const auto requests = server.Requests();
  for (const auto& r : requests)
    if (r.method == "POST") posts.push_back(&r);
  ASSERT_EQ(posts.size(), 2u);
  for (const auto* p : posts) {
    // Both operations were started together, so the order of their posts is not relied on; sortby
    // tells which is which.
    if (p->Field("sortby")->value == "category") {
      // Null would mean that the field was left out, while an empty value is a field that was
      // sent.
      ASSERT_NE(p->Field("name"), nullptr) << "an empty name is still posted";
      EXPECT_EQ(p->Field("name")->value, "");
    } else {
      EXPECT_EQ(p->Field("sortby")->value, "collectable");
      // The coordinate is text all the way: turned into a number and back, 31.13420 could lose its
      // last zero.
      EXPECT_EQ(p->Field("lattitude")->value, "31.13420");
      EXPECT_EQ(p->Field("collectable_Type")->value, "AR");
    }
  }
}

TEST(NumberText, UsesAPointWhateverTheLocale) {
  // A device set to a comma locale must still send "22.30000".
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied into a string of its own, because a later setlocale call may overwrite the text the
  // pointer leads to.
  const std::string saved = previous ? previous : "C";
  // Tries the second locale only if the first is not installed. A failed attempt leaves the locale
  // as it was.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ(platform::FixedText(22.3, 5).value(), "22.30000");
  // Rounded to five decimals this is zero, and the minus sign has to go with it: plain formatting
  // would give "-0.00000".
  EXPECT_EQ(platform::FixedText(-0.000001, 5).value(), "0.00000");
  EXPECT_EQ(platform::FixedText(-33.8688, 5).value(), "-33.86880");
  // The locale belongs to the whole process, so tests that run later would otherwise inherit the
  // comma.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no comma locale installed here; checked in the C locale only";
}

}  // namespace
