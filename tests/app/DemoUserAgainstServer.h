#pragma once
// The app's boot scene logged in as the demo user against the reference server in-process:
// the server on a loopback port with its demo data (on a clock the case may set), the app's
// backend client pointed at it, the demo user's login done through the client. Cases drive
// screens and call operations with Call().
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/ResponseRecords.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/Storage.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/Database.h"
#include "server/DemoAccount.h"
#include "server/WaymarkServer.h"
#include "tests/support/EngineFrames.h"

namespace testsupport {

class DemoUserAgainstServer : public ::testing::Test {
 protected:
  // The server's local time, when a case sets one before SetUp; 0: the wall clock.
  std::time_t startAt = 0;

  void SetUp() override {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "wm-demo-user-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    server::ServerOptions options;
    options.port = 0;
    options.dbPath = dir + "/server.db";
    options.dataDir = dir + "/server-data";
    options.seedDemo = true;
    if (startAt != 0) {
      now->store(startAt);
      options.clock = [clock = now] { return std::chrono::system_clock::from_time_t(clock->load()); };
    }
    backend = std::make_unique<server::WaymarkServer>(options);
    ASSERT_TRUE(backend->Start()) << backend->Error();
    ASSERT_TRUE(db.Open(options.dbPath));
    saved = app::BackendSettings::Current();
    app::BackendSettings::Current().BASEURL = backend->BaseUrl();
    app::BackendSettings::Current().probeUrl = backend->ProbeUrl();
    app::BackendSettings::Current().USERTOKEN = app::BackendSettings::kDefaultToken;
    platform::storage::Storage::UseSettingsFolder(dir + "/settings");
    platform::device::Device::Reset();
    savedWeb = platform::web::GetWebSettings();
    platform::web::WebSettings web = savedWeb;
    web.reuseConnections = false;  // so the server stops at once after the case
    platform::web::SetWebSettings(web);

    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
    for (int i = 0; i < 3; ++i) engine->Tick(1.0 / 30);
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
  void TearDown() override {
    engine.reset();
    if (backend) backend->Stop();
    app::BackendSettings::Current() = saved;
    platform::web::SetWebSettings(savedWeb);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  bool RunUntil(const std::function<bool()>& done) { return RunFramesUntil(*engine, done, 60, 1.0 / 30); }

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

  std::string dir;
  std::shared_ptr<std::atomic<std::time_t>> now = std::make_shared<std::atomic<std::time_t>>(0);
  std::unique_ptr<server::WaymarkServer> backend;
  server::Database db;
  app::BackendSettings saved;
  platform::web::WebSettings savedWeb;
  std::string userId;
  platform::Debug::Capture log;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace testsupport
