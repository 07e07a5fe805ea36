#pragma once
// The app's boot scene with no backend: for what the screens show and do before any request
// (texts, labels, moves between screens). Settings live in a fresh folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scene/BootScene.h"
#include "tests/platform/storage/TempFolder.h"

namespace accounttest {

class BootSceneOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::storage::Storage::UseSettingsFolder(folder.path());
    scene::RegisterScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(scene::kBootScene));
    engine.Tick(1.0 / 30);
  }
  // Frames of app time, not of the wall clock.
  void Advance(double seconds) {
    const double end = engine.clock().UnscaledTime() + seconds - 1e-9;
    while (engine.clock().UnscaledTime() < end) engine.Tick(1.0 / 30);
  }
  template <class T>
  T* Get(const std::string& path) {
    platform::GameObject* o = engine.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  bool Shown(const std::string& path) {
    platform::GameObject* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }
  void Click(const std::string& path) {
    auto* b = Get<platform::ui::Button>(path);
    ASSERT_NE(b, nullptr) << path;
    b->onClick.Invoke();
    engine.Tick(1.0 / 30);
  }

  platform::storage::testing::TempFolder folder;
  platform::Engine engine;
};

}  // namespace accounttest
