#pragma once
// The app's boot scene against the reference server with its demo data on loopback
// (DemoServer): the app's backend client pointed at it, its settings in the server's scratch
// folder, a fresh device, and connections closed after each request so the server stops at
// once after the case. Cases start the app (StartApp), log in as the demo user through the
// login form (LogInAsDemo) or through the client (LogInThroughClient), and drive the screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/ResponseRecords.h"
#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/core/DemoAccount.h"
#include "tests/support/DemoLogin.h"
#include "tests/support/DemoServer.h"
#include "tests/support/EngineFrames.h"

namespace testsupport {

class AppAgainstServer : public ::testing::Test {
 public:  // the case tables drive the fixture from outside
  void SetUp() override {
    // The wall clock moved on by MoveServerClock, or a fixed time a case sets (SetServerTime).
    server.options.clock = [offset = serverClockOffset, fixed = serverTime] {
      const std::time_t at = fixed->load();
      if (at != 0) return std::chrono::system_clock::from_time_t(at);
      return std::chrono::system_clock::now() + std::chrono::seconds(offset->load());
    };
    Configure(server.options);
    const platform::Result<void> started = server.Start();
    if (server.Unavailable()) GTEST_SKIP() << started.error();
    ASSERT_TRUE(started) << started.error();
    saved = app::BackendSettings::Current();
    app::BackendSettings::Current().BASEURL = server.BaseUrl();
    app::BackendSettings::Current().probeUrl = server.ProbeUrl();
    app::BackendSettings::Current().USERTOKEN = app::BackendSettings::kDefaultToken;
    platform::storage::Storage::UseSettingsFolder(settingsFolder());
    platform::device::Device::Reset();
    savedWeb = platform::web::GetWebSettings();
    platform::web::WebSettings web = savedWeb;
    // Stopping the server waits for idle kept-alive connections to time out; closing them
    // after each request lets it stop at once and changes nothing else here.
    web.reuseConnections = false;
    platform::web::SetWebSettings(web);
    restore = true;
  }
  void TearDown() override {
    engine.reset();  // ends the routines and with them any transfer still running
    server.Stop();
    if (!restore) return;
    app::BackendSettings::Current() = saved;
    platform::web::SetWebSettings(savedWeb);
    platform::storage::Storage::UseSettingsFolder(platform::storage::StoredSettings::DefaultFolder());
  }

  // Changes the server's settings before it starts (threads, a base map, limits).
  virtual void Configure(server::ServerOptions& /*options*/) {}

  // The server's clock runs `seconds` ahead of the wall clock from now on.
  void MoveServerClock(std::int64_t seconds) { serverClockOffset->store(seconds); }
  // The server's clock stands at `at` from now on (0: the wall clock again). Before SetUp, it
  // is the time the server starts at.
  void SetServerTime(std::time_t at) { serverTime->store(at); }

  std::filesystem::path settingsFolder() const { return server.Folder() / "settings"; }

  // A fresh start of the app, as after a restart of the phone's app.
  void StartApp() {
    engine.reset();
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  }
  // The demo user's address and password typed into the shown login form, the "remember me"
  // toggle set and the login button pressed; nothing waited for.
  void FillDemoLogin(bool remember = false) { ASSERT_TRUE(TypeDemoLogin(*engine, remember)) << "the login form"; }
  // The app started, past its splash, logged in as the demo user through the login form.
  void LogInAsDemo(bool remember = false) {
    StartApp();
    Advance(0.6);
    FillDemoLogin(remember);
    ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); })) << InternetText();
  }
  // The demo user logged in through the app's backend client, as the login form's success
  // leaves the app: the user's id known and the map screen shown.
  void LogInThroughClient() {
    auto login = app::FromJson<app::LoginResponse>(Call([](app::APIManager& api, app::TextCallback cb) {
      api.OnLoginClick(server::kDemoEmail, server::kDemoPassword, std::move(cb));
    }));
    ASSERT_TRUE(login) << login.error();
    ASSERT_EQ(login->status_code, "1") << login->message;
    ASSERT_FALSE(login->data.empty());
    userId = login->data.front().id;
    app::UIManager::Instance().UserHistoryData._data.id = userId;
    platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
  }

  void Frame() { engine->Tick(1.0 / 30); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames of app time without waiting on the wall clock.
  void Advance(double seconds) {
    const double end = engine->clock().UnscaledTime() + seconds - 1e-9;
    while (engine->clock().UnscaledTime() < end) Frame();
  }
  // Frames until `done`, paced a little so real requests can finish; bounded in real time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    return RunFramesUntil(*engine, done, seconds, 1.0 / 30);
  }
  // Frames until `done`, app time following the wall clock as the main loop runs it while
  // work is in flight: for a wait that the app bounds in app time on a real service's answer
  // (the key store at the automatic login), which frames paced faster would cut short.
  bool RunUntilInRealTime(const std::function<bool()>& done, double seconds = 60) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (!done()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto now = Clock::now();
      engine->Tick(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    return true;
  }
  // Frames until no background work is left (key-store calls, settings writes, requests).
  bool Settle() {
    return RunUntil([] { return platform::BackgroundWork::InFlight() == 0; });
  }

  // One backend operation through the app's client; its raw answer.
  std::string Call(const std::function<void(app::APIManager&, app::TextCallback)>& op) {
    bool done = false;
    std::string body;
    op(app::APIManager::Instance(), [&](const std::string& b) {
      body = b;
      done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return body;
  }

  template <class T>
  T& At(const std::string& path) {
    platform::GameObject* o = engine->Find(path);
    EXPECT_NE(o, nullptr) << path;
    T* c = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  void Type(const std::string& path, const std::string& text) { At<platform::ui::InputField>(path).SetText(text); }
  bool Press(const std::string& path) { return At<platform::ui::Button>(path).Press(); }
  void Choose(const std::string& path, const std::string& option) {
    auto& d = At<platform::ui::Dropdown>(path);
    const int i = d.IndexOf(option);
    ASSERT_GE(i, 0) << option;
    d.SetValue(i);
  }
  bool Sent(const std::string& event) { return SentCount(event) > 0; }
  int SentCount(const std::string& event) {
    auto* nav = engine->FindObjectOfType<platform::nav::Navigation>();
    if (!nav) return 0;
    return static_cast<int>(std::count(nav->history().begin(), nav->history().end(), event));
  }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }
  std::string InternetText() { return Internet().labels().empty() ? "" : Internet().labels().front(); }
  bool ShownActive(const std::string& path) { return engine->Find(path)->activeInHierarchy(); }

  DemoServer server{"wm-app-server"};
  std::shared_ptr<std::atomic<std::int64_t>> serverClockOffset = std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<std::atomic<std::time_t>> serverTime = std::make_shared<std::atomic<std::time_t>>(0);
  app::BackendSettings saved;
  platform::web::WebSettings savedWeb;
  bool restore = false;
  std::string userId;  // the demo user's, after LogInThroughClient
  platform::Debug::Capture log;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace testsupport
