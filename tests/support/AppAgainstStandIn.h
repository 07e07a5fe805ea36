#pragma once
// The app's boot scene against a stand-in backend: a loopback HTTP server (TestHttpServer)
// that answers the connectivity probe and whatever routes a case gives it, the app's backend
// client pointed at it, the app's settings in a fresh folder and a fresh device. Cases add
// their routes in SetUp, then start the app (StartApp) and log a user in (LogIn).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/TestHttpServer.h"

namespace testsupport {

class AppAgainstStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/ping", TestHttpServer::Reply(200, "ok"));
    saved = app::BackendSettings::Current();
    app::BackendSettings::Current().BASEURL = server.Url("/api/");
    app::BackendSettings::Current().probeUrl = server.Url("/ping");
    platform::storage::Storage::UseSettingsFolder(folder.path() / "settings");
    platform::device::Device::Reset();
  }
  void TearDown() override {
    engine.reset();
    // A request the app sent before it went may still be in a handler, which reads the case's
    // own members (its answers, their lock): those go before this base's server would, so the
    // server stops, and its handlers end, here.
    server.Stop();
    app::BackendSettings::Current() = saved;
  }

  // A fresh app on its boot scene, three frames of `frame` seconds in; `before` readies the
  // engine (its wall clock, say) before the scene loads.
  void StartApp(double frame, const std::function<void(platform::Engine&)>& before = {}) {
    engine = std::make_unique<platform::Engine>();
    if (before) before(*engine);
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
    for (int i = 0; i < 3; ++i) engine->Tick(frame);
  }
  // What a login's success leaves: the user's id known and the map screen on its way.
  static void LogIn(const std::string& userId = "7") {
    app::UIManager::Instance().UserHistoryData._data.id = userId;
    platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
  }

  TestHttpServer server;
  platform::storage::testing::TempFolder folder;
  app::BackendSettings saved;
  std::unique_ptr<platform::Engine> engine;
};

}  // namespace testsupport
