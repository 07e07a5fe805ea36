// The camera picture behind a screen: shown while the component is enabled, the camera shut
// while it is not, and the reason on its label when there is no camera.
#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/scanner/CameraPicture.h"
#include "tests/platform/scanner/Samples.h"
#include "tests/support/EngineFrames.h"

namespace platform::scanner {
namespace {

class CameraPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { device::Device::Reset(); }
  void TearDown() override { device::Device::Reset(); }

  // An image and a label with the camera picture on a screen that starts hidden.
  void Build(const std::string& camera) {
    device::Device::Current().camera.SetSetting(camera);
    screen = engine.CreateGameObject("Screen");
    screen->SetActive(false);
    GameObject* holder = engine.CreateGameObject("Picture", &screen->transform());
    image = holder->AddComponent<ui::Image>();
    label = engine.CreateGameObject("Message", &screen->transform())->AddComponent<ui::Text>();
    auto* feed = holder->AddComponent<CameraPicture>();
    feed->picture = image;
    feed->message = label;
  }
  bool Until(const std::function<bool()>& done) { return testsupport::RunFramesUntil(engine, done, 60, 0.1); }

  Engine engine;
  GameObject* screen = nullptr;
  ui::Image* image = nullptr;
  ui::Text* label = nullptr;
};

TEST_F(CameraPictureTest, ShowsTheCameraOnlyWhileItsScreenShows) {
  Build("image:" + scannertest::SamplesDir() + "/clean.png");
  for (int i = 0; i < 5; ++i) engine.Tick(0.1);
  EXPECT_EQ(image->sprite, nullptr) << "no camera opened for a hidden screen";

  screen->SetActive(true);
  ASSERT_TRUE(Until([&] { return image->sprite != nullptr; }));
  EXPECT_GT(image->sprite->texture->width, 0);
  EXPECT_TRUE(label->text.empty());

  // Shown again, the camera opens anew and the picture comes back.
  screen->SetActive(false);
  image->sprite = nullptr;
  engine.Tick(0.1);
  screen->SetActive(true);
  ASSERT_TRUE(Until([&] { return image->sprite != nullptr; }));
}

TEST_F(CameraPictureTest, NoCameraIsItsReasonOnTheLabel) {
  Debug::Capture log;
  Build("v4l2:/dev/no-such-camera");
  screen->SetActive(true);
  ASSERT_TRUE(Until([&] { return !label->text.empty(); }));
  EXPECT_NE(label->text.find("/dev/no-such-camera"), std::string::npos) << label->text;
  EXPECT_TRUE(log.Contains("camera: "));
  EXPECT_EQ(image->sprite, nullptr);
}

}  // namespace
}  // namespace platform::scanner
