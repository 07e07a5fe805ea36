#pragma once
// The app's boot scene against the real reference server on loopback, with its settings in
// a fresh folder and its password store on a private Secret Service started once per process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/SecretServiceStore.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/WaymarkServer.h"
#include "tests/platform/storage/PrivateSecretService.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/EngineFrames.h"

namespace accounttest {

using platform::storage::testing::PrivateSecretService;
using platform::storage::testing::TempFolder;

// The keyring of the whole test process.
PrivateSecretService& Keyring();

class AppAgainstServer : public ::testing::Test {
 public:  // the case tables drive the fixture from outside
  void SetUp() override {
    server::ServerOptions options;
    options.port = 0;
    options.dbPath = (folder.path() / "server.db").string();
    options.dataDir = (folder.path() / "server-data").string();
    options.seedDemo = true;
    // The wall clock, moved on by MoveServerClock for rules that hold at a time of day.
    options.clock = [offset = serverClockOffset] {
      return std::chrono::system_clock::now() + std::chrono::seconds(offset->load());
    };
    server = std::make_unique<server::WaymarkServer>(options);
    ASSERT_TRUE(server->Start()) << server->Error();
    saved = app::BackendSettings::Current();
    app::BackendSettings::Current().BASEURL = server->BaseUrl();
    app::BackendSettings::Current().probeUrl = server->ProbeUrl();
    app::BackendSettings::Current().USERTOKEN = app::BackendSettings::kDefaultToken;
    platform::storage::Storage::UseSettingsFolder(settingsFolder());
    platform::storage::Storage::UseCredentials(std::make_unique<platform::storage::SecretServiceStore>());
    // The keyring lives as long as the process: no case sees what an earlier one remembered.
    (void)platform::storage::Storage::Credentials().Clear("PASSWORD");
    platform::device::Device::Reset();
    savedWeb = platform::web::GetWebSettings();
    platform::web::WebSettings web = savedWeb;
    web.reuseConnections = false;  // so the server stops at once after each case
    platform::web::SetWebSettings(web);
  }
  void TearDown() override {
    engine.reset();
    app::BackendSettings::Current() = saved;
    platform::web::SetWebSettings(savedWeb);
  }

  // The server's clock runs `seconds` ahead of the wall clock from now on.
  void MoveServerClock(std::int64_t seconds) { serverClockOffset->store(seconds); }

  std::filesystem::path settingsFolder() const { return folder.path() / "settings"; }

  // A fresh start of the app, as after a restart of the phone's app.
  void StartApp() {
    engine.reset();
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  }

  void Frame() { engine->Tick(1.0 / 30); }
  // Runs frames of app time without waiting on the wall clock.
  void Advance(double seconds) {
    const double end = engine->clock().UnscaledTime() + seconds - 1e-9;
    while (engine->clock().UnscaledTime() < end) Frame();
  }
  // Frames until `done`, paced a little so real requests can finish; bounded in real time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 60) {
    return testsupport::RunFramesUntil(*engine, done, seconds, 1.0 / 30);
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

  TempFolder folder;
  std::shared_ptr<std::atomic<std::int64_t>> serverClockOffset = std::make_shared<std::atomic<std::int64_t>>(0);
  std::unique_ptr<server::WaymarkServer> server;
  app::BackendSettings saved;
  platform::web::WebSettings savedWeb;
  platform::Debug::Capture log;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace accounttest
