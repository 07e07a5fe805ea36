// The backend client against a real HTTP server on loopback: the common request sequence,
// its failures, and every operation's form as the server parsed it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "platform/engine/BackgroundWork.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/OperationCatalog.h"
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

constexpr const char* kOffline = "http://127.0.0.1:9/";  // discard port: nobody listens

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
    BackendSettings::Current() = settings;
    engine = std::make_unique<Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  }

  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return testsupport::RunFramesUntil(*engine, done, seconds);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(1.0 / 60);
  }
  Popup& Internet() { return *Popup::Find(app::names::popup::kInternet); }
  Popup& Loading() { return *Popup::Find(app::names::popup::kLoading); }
  bool InternetShown() { return Internet().IsShown(); }
  std::string InternetText() { return Internet().labels().empty() ? "" : Internet().labels().front(); }

  BackendSettings saved = BackendSettings::Current();
  BackendSettings settings;
  TestHttpServer server;
  Debug::Capture log;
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
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));  // the probe, at start
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() == 0; }));
  Frames(2);
  EXPECT_FALSE(InternetShown());
}

// An operation while offline: the check fails first, so no loading popup and no callback.
TEST_F(BackendRunner, OperationOfflineNeverReachesTheCallback) {
  settings.probeUrl = kOffline;
  Boot();
  RunUntil([&] { return InternetShown(); });  // the start-up probe
  Internet().Hide();
  log.Clear();
  bool called = false;
  APIManager::Instance().OnLoginClick("a@b.eg", "pw", [&](const std::string&) { called = true; });
  APIManager::Instance().OnSearch("1", "giza", [&](const std::string&) { called = true; });
  ASSERT_TRUE(RunUntil([&] { return InternetShown(); }));
  Frames(30);
  EXPECT_FALSE(called);
  EXPECT_EQ(InternetText(), "Please check your internet connection!");
  EXPECT_EQ(Loading().ShowCount(), 0);
  // Two failed checks, but only the login says so: the search stays silent.
  const auto lines = log.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "not connected"), 1);
  EXPECT_EQ(server.RequestCount(), 0u);
}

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
  EXPECT_NE(InternetText(), "Please check your internet connection!");
  EXPECT_FALSE(InternetText().empty());
  EXPECT_TRUE(log.HasLine(InternetText())) << "the error text goes to the log too";
}

TEST_F(BackendRunner, TwoOperationsInOneFrameEachGetTheirOwnBody) {
  server.Post("/api/getplacebyname.php", [](const RecordedRequest& r, httplib::Response& res) {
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
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Data: "), 2) << "the prefix alone";
  EXPECT_TRUE(log.HasLine("Photo :::byte[]"));
  auto* summary = APIManager::Instance()._text.Get();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->text, "F L 12-03-1990 Male 123 a@b.eg Addr Prof Single");
}

TEST_F(BackendRunner, AnswerForADestroyedReceiverIsDropped) {
  server.Post("/api/checkin_list.php", [&](const RecordedRequest&, httplib::Response& res) {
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
  APIManager::Instance().OnCheckinListInfo("1", "0", "10", app::BindText(receiver, &Receiver::OnAnswer));
  auto posted = [&] {
    for (const auto& r : server.Requests())
      if (r.method == "POST") return true;
    return false;
  };
  ASSERT_TRUE(RunUntil(posted));
  engine->Destroy(holder);
  Frames(1);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Check In Response: "); }));
  Frames(5);  // no crash, nothing delivered to freed memory (ASan would tell)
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
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() > 0 && log.Contains("connected"); }));
  const platform::Component* api = &APIManager::Instance();
  engine->Destroy(engine->Find("Managers/APIManager"));
  RunUntil([&] { return server.RequestCount() >= 2; }, 5);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) Frames(1);
  EXPECT_FALSE(called);
  EXPECT_EQ(engine->RunningRoutineCount(api), 0u) << "the client's routines went with it";
}

// ---- every operation's form, as the server parsed it ----------------------------------------

struct OperationCase {
  std::string entry;
  std::string path;
  std::vector<std::string> fields;  // in sending order; "profile_photo" is the file part
  bool showsLoading;
};

const std::vector<OperationCase> kOperations = {
    {"OnLoginClick", "/api/login.php", {"token", "email", "password"}, true},
    {"OnRegisterButtonClick",
     "/api/signup.php",
     {"token", "firstname", "surname", "birthdate", "gender", "phone_number", "email", "password", "profile_photo",
      "address", "profession", "relationship_status"},
     true},
    {"OnEditProfileClick",
     "/api/update_profile.php",
     {"token", "id", "firstname", "surname", "birthdate", "gender", "phone_number", "email", "profile_photo",
      "address", "profession", "relationship_status"},
     true},
    {"OnSearch", "/api/getplacebyname.php", {"user_id", "token", "sortby", "name"}, false},
    {"OnChangePasswordClick", "/api/change_password.php", {"token", "id", "old_password", "password"}, true},
    {"OnCheckAvailable",
     "/api/slotavailable.php",
     {"token", "user_id", "place_id", "date", "start_time", "end_time"},
     true},
    {"OnOrderPlace",
     "/api/placeorder.php",
     {"token", "user_id", "place_id", "date", "start_time", "end_time", "type"},
     true},
    {"OnCheckinListInfo", "/api/checkin_list.php", {"token", "user_id", "start", "end"}, false},
    {"OnCheckAround",
     "/api/getplacebyname.php",
     {"user_id", "token", "sortby", "lattitude", "longitude", "radius", "collectable_Type"},
     false},
    {"OncalenderClick", "/api/next_checkins.php", {"token", "user_id", "month", "year", "place_type"}, true},
    {"OnCollprogressclick", "/api/collectable_process.php", {"token", "user_id", "sort", "start", "end"}, true},
    {"OnCategoryprogressclick", "/api/category_progress.php", {"token", "user_id", "sort", "start", "end"}, true},
    {"OnForgetPasswordclick", "/api/forgotpassword.php", {"token", "email"}, true},
    {"OnGoolePlaceAdded", "/api/google_place.php", {"token", "user_id", "place_name", "lat", "lng"}, true},
    {"OnCheckin",
     "/api/checkin.php",
     {"token", "qr", "user_id", "place_id", "lattitude", "longitude", "radius", "google_place_id", "current_date",
      "current_time"},
     true},
};

TEST_F(BackendRunner, EveryOperationPostsItsFieldsInOrder) {
  for (const auto& c : kOperations)
    server.Post(c.path, TestHttpServer::Reply(200, R"({"status_code":"1","message":"ok"})", "application/json"));
  Boot();
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));  // the start-up probe
  ASSERT_TRUE(RunUntil([&] { return platform::BackgroundWork::InFlight() == 0; }));
  for (const auto& c : kOperations) {
    SCOPED_TRACE(c.entry);
    server.ClearRequests();
    const int loadingBefore = Loading().ShowCount();
    // Argument i carries "v<i>", with characters a form must escape in the first one.
    std::vector<std::string> args;
    for (const auto& sig : app::OperationSignatures())
      if (sig.entry == c.entry)
        for (std::size_t i = 0; i < sig.arguments.size(); ++i) args.push_back(i == 0 ? "a&b=c d+é" : "v" + std::to_string(i));
    bool answered = false;
    std::string error;
    ASSERT_TRUE(app::InvokeOperation(APIManager::Instance(), c.entry, args,
                                     [&](const std::string&) { answered = true; }, error))
        << error;
    ASSERT_TRUE(RunUntil([&] { return answered; }));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << "probe, then the post";
    EXPECT_EQ(requests[0].path, "/ping");
    const RecordedRequest& post = requests[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, c.path);
    std::vector<std::string> names;
    for (const auto& f : post.fields) names.push_back(f.name);
    EXPECT_EQ(names, c.fields);
    const bool multipart = c.entry == "OnRegisterButtonClick" || c.entry == "OnEditProfileClick";
    EXPECT_EQ(post.contentType.find(multipart ? "multipart/form-data" : "application/x-www-form-urlencoded"), 0u)
        << post.contentType;
    EXPECT_EQ(post.Field("token")->value, "test-token");
    if (multipart) {
      const auto& photo = post.fields[8];
      EXPECT_TRUE(photo.isFile);
      EXPECT_EQ(photo.fileName, "Profilephot.png");
      EXPECT_EQ(photo.contentType, "image/png");
      EXPECT_EQ(photo.value, "v7");  // the bytes given for the photo
    }
    // The first argument arrives intact wherever it goes (the field after token, or user_id).
    bool intact = false;
    for (const auto& f : post.fields) intact |= f.value == "a&b=c d+é";
    EXPECT_TRUE(intact);
    EXPECT_EQ(Loading().ShowCount() - loadingBefore, c.showsLoading ? 1 : 0);
  }
}

TEST_F(BackendRunner, ConstantFieldsAndEmptyValues) {
  server.Post("/api/getplacebyname.php", TestHttpServer::Reply(200, "{}", "application/json"));
  Boot();
  int answers = 0;
  APIManager::Instance().OnSearch("3", "", [&](const std::string&) { ++answers; });
  APIManager::Instance().OnCheckAround("3", "31.13420", "29.97920", "100", "AR", [&](const std::string&) { ++answers; });
  ASSERT_TRUE(RunUntil([&] { return answers == 2; }));
  std::vector<const RecordedRequest*> posts;
  const auto requests = server.Requests();
  for (const auto& r : requests)
    if (r.method == "POST") posts.push_back(&r);
  ASSERT_EQ(posts.size(), 2u);
  for (const auto* p : posts) {
    if (p->Field("sortby")->value == "category") {
      ASSERT_NE(p->Field("name"), nullptr) << "an empty name is still posted";
      EXPECT_EQ(p->Field("name")->value, "");
    } else {
      EXPECT_EQ(p->Field("sortby")->value, "collectable");
      EXPECT_EQ(p->Field("lattitude")->value, "31.13420");
      EXPECT_EQ(p->Field("collectable_Type")->value, "AR");
    }
  }
}

TEST(NumberText, UsesAPointWhateverTheLocale) {
  // A device set to a comma locale must still send "22.30000".
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  EXPECT_EQ(platform::FixedText(22.3, 5), "22.30000");
  EXPECT_EQ(platform::FixedText(-0.000001, 5), "0.00000");
  EXPECT_EQ(platform::FixedText(-33.8688, 5), "-33.86880");
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!comma) GTEST_LOG_(INFO) << "no comma locale installed here; checked in the C locale only";
}

}  // namespace
