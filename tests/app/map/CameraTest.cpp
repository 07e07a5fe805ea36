// The camera's viewing axis, screen-to-viewport mapping and the main-camera lookup.
#include <cmath>

#include "MapTestScene.h"
#include "platform/engine/Camera.h"

namespace app::test {
namespace {

using platform::Camera;
using platform::Vec3;

// Covers camera orientation, coordinate mapping and main-camera selection. A table of Euler angles
// feeds the static axis calculation directly, with no scene behind it. The remaining tests build
// cameras in a fresh engine scene, where screen size, tags and enabled state are shared through
// static lookups.
struct AxisCase {
  Vec3 euler;
  Vec3 forward;
};

class CameraAxisTest : public ::testing::TestWithParam<AxisCase> {};

TEST_P(CameraAxisTest, ForwardFollowsPitchAndYaw) {
  const Vec3 f = Camera::ForwardOf(GetParam().euler);
  EXPECT_NEAR(f.x, GetParam().forward.x, 1e-6);
  EXPECT_NEAR(f.y, GetParam().forward.y, 1e-6);
  EXPECT_NEAR(f.z, GetParam().forward.z, 1e-6);
  // The axis must stay a unit vector at each angle, not merely point the right way.
  EXPECT_NEAR(f.Length(), 1.0, 1e-6);
}

// This is sin 60 = cos 30, about 0.8660. A pitch of -30 gives y = -sin(-30) = 0.5 and z = cos(-30)
// = 0.8660.
const float kHalfRoot3 = std::sqrt(3.0f) / 2;
INSTANTIATE_TEST_SUITE_P(Axes, CameraAxisTest,
                         ::testing::Values(AxisCase{{0, 0, 0}, {0, 0, 1}},                      // north
                                           AxisCase{{0, 90, 0}, {1, 0, 0}},                     // east
                                           AxisCase{{90, 0, 0}, {0, -1, 0}},                    // straight down
                                           AxisCase{{-30, 0, 0}, {0, 0.5f, kHalfRoot3}},        // up a little
                                           AxisCase{{60, 180, 45}, {0, -kHalfRoot3, -0.5f}}));  // roll ignored

class CameraTest : public MapTestScene {};

TEST_F(CameraTest, ViewportIsAFractionOfTheInputScreen) {
  platform::Input::SetScreenSize(800, 400);
  Camera* camera = engine.CreateGameObject("Cam")->AddComponent<Camera>();
  // The point is divided by the 800 x 400 screen: 200/800 and 100/400 both give 0.25. The depth,
  // 5, passes through unscaled.
  const Vec3 v = camera->ScreenToViewportPoint({200, 100, 5});
  EXPECT_FLOAT_EQ(v.x, 0.25f);
  EXPECT_FLOAT_EQ(v.y, 0.25f);
  EXPECT_FLOAT_EQ(v.z, 5.0f);
  camera->transform().localEulerAngles = {90, 0, 0};
  EXPECT_NEAR(camera->forward().y, -1.0f, 1e-6);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  // Three cameras each miss one condition: the tag, an active object, an enabled component. The
  // lookup must still return null.
  engine.CreateGameObject("Untagged")->AddComponent<Camera>();
  platform::GameObject* hidden = engine.CreateGameObject("Hidden");
  hidden->SetTag(Camera::kMainCameraTag);
  hidden->AddComponent<Camera>();
  hidden->SetActive(false);
  platform::GameObject* off = engine.CreateGameObject("Off");
  off->SetTag(Camera::kMainCameraTag);
  off->AddComponent<Camera>()->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);

  platform::GameObject* main = engine.CreateGameObject("Main");
  main->SetTag(Camera::kMainCameraTag);
  Camera* camera = main->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), camera);
  engine.Destroy(main);
  EXPECT_EQ(Camera::main(), nullptr) << "a destroyed camera is gone at once";
}

}  // namespace
}  // namespace app::test
