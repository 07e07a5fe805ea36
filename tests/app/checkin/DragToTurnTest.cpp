// A sideways drag turns the camera view so that what was under the finger stays under it, and
// only while its screen is shown; with a compass, the view faces the way the device does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

#include "app/checkin/DragToTurn.h"
#include "platform/device/Device.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

namespace {

using platform::Input;

// A compass whose reading the case sets; it counts its claims.
struct SetCompass : platform::device::CompassSource {
  std::optional<double>* heading;
  int* claims;
  SetCompass(std::optional<double>* h, int* c) : heading(h), claims(c) {}
  void Start() override { ++*claims; }
  std::optional<double> Poll() override { return *heading; }
  void Stop() override { --*claims; }
};
using platform::Vec3;

class DragToTurnTest : public ::testing::Test {
 protected:
  DragToTurnTest() {
    Input::Reset();
    Input::SetScreenSize(1000, 2000);
    platform::GameObject* o = engine.CreateGameObject("CameraViewCamera");
    camera = o->AddComponent<platform::Camera>();
    camera->fieldOfView = 60;
    turn = o->AddComponent<app::DragToTurn>();
    screen = engine.CreateGameObject("CameraView");
    turn->_screen = screen;
  }
  ~DragToTurnTest() override {
    Input::Reset();
    platform::device::Device::Reset();
  }
  void GiveCompass() {
    platform::device::Device::Current().compass.SetSource(std::make_unique<SetCompass>(&heading, &claims));
  }

  // One finger from `fromX` to `toX` across the middle of the screen, a frame per move.
  void Drag(float fromX, float toX) {
    Input::BeginTouch(0, {fromX, 1000});
    engine.Tick(1.0 / 30);
    Input::MoveTouch(0, {toX, 1000});
    engine.Tick(1.0 / 30);
    Input::EndTouch(0);
    engine.Tick(1.0 / 30);
  }
  // The angle, in degrees, between where the screen point looks and the direction `to`.
  double MissAt(float screenX, Vec3 to) const {
    const Vec3 d = camera->ScreenPointToRay({screenX, 1000, 0}).direction;
    const double dot = (d.x * to.x + d.y * to.y + d.z * to.z) / (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) *
                                                                 std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z));
    return std::acos(std::fmin(1.0, dot)) * 180 / 3.14159265358979;
  }

  platform::Engine engine;
  platform::Camera* camera = nullptr;
  app::DragToTurn* turn = nullptr;
  platform::GameObject* screen = nullptr;
  std::optional<double> heading;
  int claims = 0;
};

TEST_F(DragToTurnTest, WhatWasUnderTheFingerStaysUnderIt) {
  const Vec3 ahead{0, 0, 10};
  ASSERT_LT(MissAt(500, ahead), 1e-3);
  Drag(500, 750);
  EXPECT_GT(camera->transform().localEulerAngles.y, 180) << "a drag to the right turns the view left";
  EXPECT_LT(MissAt(750, ahead), 0.5) << "the point ahead left the finger";
  Drag(750, 250);
  EXPECT_LT(MissAt(250, ahead), 0.5);
}

TEST_F(DragToTurnTest, NothingTurnsWhileTheScreenIsHiddenOrTwoFingersAreDown) {
  screen->SetActive(false);
  Drag(500, 900);
  EXPECT_EQ(camera->transform().localEulerAngles.y, 0);
  screen->SetActive(true);
  Input::BeginTouch(0, {400, 1000});
  Input::BeginTouch(1, {600, 1000});
  engine.Tick(1.0 / 30);
  Input::MoveTouch(0, {300, 1000});
  Input::MoveTouch(1, {700, 1000});
  engine.Tick(1.0 / 30);
  EXPECT_EQ(camera->transform().localEulerAngles.y, 0) << "a pinch is no turn";
}

TEST_F(DragToTurnTest, WithACompassTheViewFacesTheDevicesHeadingAndADragDoesNotTurnIt) {
  GiveCompass();
  struct Case {
    double heading;
    Vec3 ahead;  // scene x east, z north
  };
  for (const Case& c :
       {Case{0, {0, 0, 1}}, Case{90, {1, 0, 0}}, Case{180, {0, 0, -1}}, Case{270, {-1, 0, 0}}, Case{45, {1, 0, 1}}}) {
    SCOPED_TRACE(c.heading);
    heading = c.heading;
    engine.Tick(1.0 / 30);
    EXPECT_LT(MissAt(500, c.ahead), 0.1) << "the middle of the screen looks the way the device faces";
    Drag(500, 900);
    EXPECT_LT(MissAt(500, c.ahead), 0.1) << "the compass, not the finger, turns the view";
  }
  EXPECT_EQ(claims, 1);
}

TEST_F(DragToTurnTest, TheCompassIsClaimedOnlyWhileTheViewShowsAndWithoutAReadingTheDragTurns) {
  GiveCompass();
  screen->SetActive(false);
  engine.Tick(1.0 / 30);
  EXPECT_EQ(claims, 0) << "no claim while the view is hidden";
  screen->SetActive(true);
  engine.Tick(1.0 / 30);
  EXPECT_EQ(claims, 1);
  // A compass with no reading yet (or none at all): the drag turns the view.
  Drag(500, 750);
  EXPECT_LT(MissAt(750, {0, 0, 10}), 0.5);
  screen->SetActive(false);
  engine.Tick(1.0 / 30);
  EXPECT_EQ(claims, 0) << "the compass rests once the view hides";
}

}  // namespace
