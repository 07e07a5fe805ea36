// The QR scanner screen in the boot scene, its camera a still picture of a QR code made for
// the case, against a loopback server with fixed answers: what a read sends and shows, the
// eight seconds before the next scan, the list of reads, and a camera that cannot be opened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/checkin/ContinuousDemo.h"
#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "scene/BootScene.h"
#include "tests/app/checkin/QrCodeImage.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestHttpServer.h"

namespace {

using testsupport::RecordedRequest;

const std::string kScanner = app::names::ScreenPath(app::names::screen::kScanner) + "/";
constexpr const char* kCheckinPath = "/api/checkin.php";
// Quarter seconds add up exactly, so the real times compared below are exact.
constexpr double kFrame = 0.25;

class ScannerScreen : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    server.Post(kCheckinPath, [this](const RecordedRequest&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(answer, "application/json");
    });
  }
  void TearDown() override {
    AppAgainstStandIn::TearDown();
    platform::device::Device::Reset();
  }

  // The app logged in as user 7 at `position`, its camera showing `camera`, on the map.
  void Start(const std::string& camera, platform::map::LatLon position = {30.04784, 31.23369}) {
    platform::device::Device::Current().camera.SetSetting(camera);
    StartApp(kFrame);
    app::UIManager::Instance()._latlong = position;
    LogIn();
    Frames(3);
  }
  // A still camera showing a QR code of `text`.
  std::string CodeCamera(const std::string& text) {
    return "image:" + testsupport::WriteQrPng(folder.path() / "code.png", text).string();
  }
  void OpenScanner() {
    platform::nav::Navigation::Send(app::names::event::kScanQR);
    Frames(1);
    ASSERT_TRUE(engine->Find(std::string(kScanner) + "Codes")->activeInHierarchy());
  }
  void SetAnswer(std::string body) {
    std::lock_guard lock(mutex);
    answer = std::move(body);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(kFrame);
  }
  bool RunUntil(const std::function<bool()>& done) { return testsupport::RunFramesUntil(*engine, done, 60, kFrame); }
  std::vector<RecordedRequest> Checkins() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == kCheckinPath) out.push_back(r);
    return out;
  }
  // Waits for the `n`th check-in to reach the server and its answer to be shown.
  bool CheckedIn(std::size_t n) {
    return RunUntil([&] { return Checkins().size() >= n && platform::BackgroundWork::InFlight() == 0; });
  }
  app::ContinuousDemo& Demo() {
    return *engine->Find(app::names::ScreenPath(app::names::screen::kScanner))->GetComponent<app::ContinuousDemo>();
  }
  std::string Text(const std::string& name) {
    return engine->Find(kScanner + name)->GetComponent<platform::ui::Text>()->text;
  }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }
  std::string InternetText() { return Internet().labels().empty() ? "" : Internet().labels().front(); }

  std::mutex mutex;
  std::string answer = R"({"status_code":"1","message":"Checked in at Cairo Tower"})";
};

// What a read sends: the code cleaned of backslashes and "/", the user, the last device
// position as number text, radius 100, today's date and the time; and what it shows.
TEST_F(ScannerScreen, AReadChecksInWithTheCleanedCode) {
  struct Case {
    std::string code, sent;
  };
  const Case cases[] = {
      {"WAYMARK-cairo-tower-5f3a", "WAYMARK-cairo-tower-5f3a"},
      {"12/7\\A", "127A"},
      {"/\\//\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    server.ClearRequests();
    Start(CodeCamera(c.code), {22.29305509999999, 70});
    OpenScanner();
    ASSERT_TRUE(CheckedIn(1));
    const RecordedRequest r = Checkins().front();
    EXPECT_EQ(r.Field("qr")->value, c.sent);
    EXPECT_EQ(r.Field("user_id")->value, "7");
    EXPECT_EQ(r.Field("place_id")->value, "");
    EXPECT_EQ(r.Field("google_place_id")->value, "");
    EXPECT_EQ(r.Field("lattitude")->value, "22.2930551");
    EXPECT_EQ(r.Field("longitude")->value, "70");
    EXPECT_EQ(r.Field("radius")->value, "100");
    const platform::LocalDateTime now = engine->clock().LocalNow();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    EXPECT_EQ(r.Field("current_date")->value, date);
    EXPECT_EQ(r.Field("current_time")->value.size(), 8u);
    EXPECT_EQ(Text("Codes"), "Found: QRCode / " + c.code + "\n");
    ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
    EXPECT_EQ(InternetText(), "Checked in at Cairo Tower");
    auto& feedback = platform::device::Device::Current().feedback;
    EXPECT_EQ(feedback.SoundCount(), 1u);
    EXPECT_EQ(feedback.LastSound(), "read");
    EXPECT_EQ(feedback.VibrationCount(), 1u);
    engine.reset();
    platform::device::Device::Reset();
  }
}

TEST_F(ScannerScreen, ARefusalIsShownAndScanningGoesOn) {
  SetAnswer(R"({"status_code":"0","message":"You are too far from Cairo Tower to check in"})");
  Start(CodeCamera("WAYMARK-cairo-tower-5f3a"));
  OpenScanner();
  ASSERT_TRUE(CheckedIn(1));
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
  EXPECT_EQ(InternetText(), "You are too far from Cairo Tower to check in");
  // The same code is read and sent again after the pause.
  ASSERT_TRUE(CheckedIn(2));
}

// The next scan starts on the first frame after read time + 8 s, not on the frame at it; the
// camera keeps showing the code, so that scan reads it again.
TEST_F(ScannerScreen, TheNextScanStartsEightSecondsAfterARead) {
  Start(CodeCamera("WAYMARK-cairo-tower-5f3a"));
  OpenScanner();
  ASSERT_TRUE(RunUntil([&] { return !Checkins().empty(); }));
  app::ContinuousDemo& demo = Demo();
  const double readAt = demo.RestartTime - 8;  // the real time of the frame that read
  EXPECT_LE(readAt, engine->clock().RealtimeSinceStartup());
  while (engine->clock().RealtimeSinceStartup() < readAt + 8) {
    Frames(1);
    EXPECT_NE(demo.RestartTime, 0) << "at " << engine->clock().RealtimeSinceStartup();
  }
  EXPECT_EQ(Checkins().size(), 1u);
  Frames(1);
  EXPECT_EQ(demo.RestartTime, 0) << "scanning again";
  ASSERT_TRUE(CheckedIn(2));
  EXPECT_EQ(Text("Codes"), "Found: QRCode / WAYMARK-cairo-tower-5f3a\nFound: QRCode / WAYMARK-cairo-tower-5f3a\n");
}

// A moving camera brings a new picture of the code on every frame; the pause after a read
// still lets exactly one check-in out until it ends. Each frame's background work is let
// finish before the next, so a second read within the pause would reach the server.
TEST_F(ScannerScreen, AMovingCameraChecksInOnceInThePause) {
  const auto film = folder.path() / "film";
  std::filesystem::create_directories(film);
  for (int i = 0; i < 6; ++i) {
    testsupport::WriteQrPng(film / ("frame-" + std::to_string(i) + ".png"), "WAYMARK-cairo-tower-5f3a", 400 + 16 * i);
  }
  Start("folder:" + film.string() + "@10");
  OpenScanner();
  ASSERT_TRUE(RunUntil([&] { return !Checkins().empty(); }));
  app::ContinuousDemo& demo = Demo();
  const double readAt = demo.RestartTime - 8;
  auto settle = [] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (platform::BackgroundWork::InFlight() != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  while (engine->clock().RealtimeSinceStartup() < readAt + 8) {
    Frames(1);
    settle();
    EXPECT_EQ(Checkins().size(), 1u) << "at " << engine->clock().RealtimeSinceStartup();
  }
  ASSERT_TRUE(CheckedIn(2));
}

// The list of reads is emptied before an append once it holds more than 250 characters.
TEST_F(ScannerScreen, TheListOfReadsStartsAfreshPastTwoHundredFiftyCharacters) {
  const std::string line = "Found: QRCode / WAYMARK-x\n";
  struct Case {
    std::size_t before;
    bool emptied;
  };
  for (const Case& c : {Case{250, false}, Case{251, true}}) {
    SCOPED_TRACE(c.before);
    server.ClearRequests();
    Start(CodeCamera("WAYMARK-x"));
    OpenScanner();
    const std::string earlier(c.before, 'x');
    engine->Find(std::string(kScanner) + "Codes")->GetComponent<platform::ui::Text>()->text = earlier;
    ASSERT_TRUE(CheckedIn(1));
    EXPECT_EQ(Text("Codes"), c.emptied ? line : earlier + line);
    engine.reset();
    platform::device::Device::Reset();
  }
}

// Without a camera the screen says why and the log has it as an error; back still works,
// to the map screen, and the message is said again when the screen opens again.
TEST_F(ScannerScreen, NoCameraIsAMessageAndBackStillWorks) {
  platform::Debug::Capture log;
  Start("image:" + (folder.path() / "missing.png").string());
  OpenScanner();
  Frames(4);
  const std::string message = Text("CameraMessage");
  EXPECT_NE(message.find("missing.png"), std::string::npos) << message;
  EXPECT_TRUE(log.Contains("camera: ")) << "logged";
  EXPECT_TRUE(Checkins().empty());
  EXPECT_FALSE(engine->Find(std::string(kScanner) + "CameraPicture")->activeSelf())
      << "an empty picture stands where the camera's would";

  ASSERT_TRUE(engine->Find(std::string(kScanner) + "Back")->GetComponent<platform::ui::Button>()->Press());
  EXPECT_EQ(Demo().scanner, nullptr) << "released at once";
  Frames(2);
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kScanner))->activeInHierarchy());
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kSplash))->activeInHierarchy());
  EXPECT_EQ(app::UIManager::Instance().UserHistoryData._data.id, "7") << "still logged in";

  engine->Find(std::string(kScanner) + "CameraMessage")->GetComponent<platform::ui::Text>()->text.clear();
  OpenScanner();
  EXPECT_NE(Demo().scanner, nullptr) << "opened again";
  EXPECT_NE(Text("CameraMessage").find("missing.png"), std::string::npos);
}

// Coming back to the scanner after Back opens the camera anew and reads again; a read
// pending when the user left does not fire without a camera.
TEST_F(ScannerScreen, BackAndAgainScansAnew) {
  Start(CodeCamera("WAYMARK-cairo-tower-5f3a"));
  OpenScanner();
  ASSERT_TRUE(CheckedIn(1));
  ASSERT_NE(Demo().RestartTime, 0) << "the pause after the read";
  ASSERT_TRUE(engine->Find(std::string(kScanner) + "Back")->GetComponent<platform::ui::Button>()->Press());
  EXPECT_EQ(Demo().RestartTime, 0);
  EXPECT_EQ(engine->Find(std::string(kScanner) + "CameraPicture")->GetComponent<platform::ui::Image>()->sprite, nullptr)
      << "no old frame is left to show";
  Frames(40);  // past the pause: nothing is read while the screen is away
  EXPECT_EQ(Checkins().size(), 1u);
  OpenScanner();
  ASSERT_TRUE(CheckedIn(2));
  EXPECT_EQ(app::UIManager::Instance().UserHistoryData._data.id, "7");
}

}  // namespace
