#pragma once
// A fresh engine, device and input per test, and the shell's UIManager without its start-up
// (which would read the remembered login of whoever runs the tests).
#include <gtest/gtest.h>

#include "app/account/UIManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

namespace app::test {

class MapTestScene : public ::testing::Test {
 protected:
  MapTestScene() {
    platform::Debug::SetQuiet(true);
    platform::device::Device::Reset();
    platform::Input::Reset();
  }
  ~MapTestScene() override {
    platform::Input::Reset();
    platform::device::Device::Reset();
  }

  UIManager& Shell() {
    if (!shell_) {
      platform::GameObject* holder = engine.CreateGameObject("Shell");
      shell_ = holder->AddComponent<UIManager>();
      shell_->SetEnabled(false);  // found by Instance(), never started
    }
    return *shell_;
  }

  // Frames of `dt` until `seconds` of app time have passed.
  void Run(double seconds, double dt) {
    const double until = engine.clock().Time() + seconds - 1e-9;
    while (engine.clock().Time() < until) engine.Tick(dt);
  }

  platform::Engine engine;
  platform::Debug::Capture log;

 private:
  UIManager* shell_ = nullptr;
};

}  // namespace app::test
