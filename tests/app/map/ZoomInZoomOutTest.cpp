// Pinch zoom and one-finger pan of the map camera, and the height clamp.
#include <cmath>

#include "MapTestScene.h"
#include "app/SceneNames.h"
#include "app/map/ZoomInZoomOut.h"
#include "platform/engine/Camera.h"
#include "platform/map/CameraView.h"
#include "platform/map/MapComponent.h"

namespace app::test {
namespace {

using platform::Input;
using platform::Vec3;

// Fixture with a camera and its touch control on one object. A test scripts touches through Input,
// and each tick lets the control read them and move the camera. No map is assigned here, so
// movement is measured in plain world units; the fixture derived from this one adds a map, where
// the same gestures are judged by the ground they show.
class ZoomInZoomOutTest : public MapTestScene {
 protected:
  ZoomInZoomOutTest() {
    // Round numbers, so that 100 pixels across or 200 up are a tenth of the screen.
    Input::SetScreenSize(1000, 2000);
    platform::GameObject* o = engine.CreateGameObject("MapCamera");
    o->SetTag(names::tag::kMainCamera);
    camera = o->AddComponent<platform::Camera>();
    zoom = o->AddComponent<ZoomInZoomOut>();
  }
  void Place(Vec3 position, Vec3 euler) {
    camera->transform().localPosition = position;
    camera->transform().localEulerAngles = euler;
  }
  Vec3 Position() const { return camera->transform().position(); }
  // Two fingers down at x = 500 -/+ halfGap, then moved by `move` outwards each in one frame.
  void Pinch(float halfGap, float move, double dt) {
    // Both fingers go down in a frame of their own, which gives the next frame a previous distance
    // to compare with. They are still down when this returns, so a test that goes on to another
    // gesture has to lift them itself.
    Input::BeginTouch(0, {500 - halfGap, 1000});
    Input::BeginTouch(1, {500 + halfGap, 1000});
    engine.Tick(dt);
    before = Position();
    Input::MoveTouch(0, {500 - halfGap - move, 1000});
    Input::MoveTouch(1, {500 + halfGap + move, 1000});
    engine.Tick(dt);
  }

  platform::Camera* camera = nullptr;
  ZoomInZoomOut* zoom = nullptr;
  Vec3 before{};
};

constexpr Vec3 kLookingDown{90, 0, 0};

// The distance grows from 80 to 180 pixels, and a tenth of the change makes the modifier 10. Over
// 0.1 seconds that is one unit along the camera's forward axis, which points straight down here:
// 500 becomes 499.
TEST_F(ZoomInZoomOutTest, FingersMovingApartFiftyPixelsEachZoomInAtTenUnitsPerSecond) {
  Place({0, 500, 0}, kLookingDown);
  Pinch(40, 50, 0.1);
  EXPECT_FLOAT_EQ(zoom->zoomModifier, 10);
  EXPECT_FLOAT_EQ(zoom->touchesPrevPosDifference, 80);
  EXPECT_FLOAT_EQ(zoom->touchesCurPosDifference, 180);
  EXPECT_EQ(zoom->firstTouchPrevPos, (platform::Vec2{460, 1000}));
  EXPECT_EQ(zoom->secondTouchPrevPos, (platform::Vec2{540, 1000}));
  EXPECT_NEAR(Position().y, 499, 1e-4) << "forwards by 10 x the frame time";
  EXPECT_NEAR(Position().x, 0, 1e-4);
  EXPECT_NEAR(Position().z, 0, 1e-4);
}

TEST_F(ZoomInZoomOutTest, FingersMovingTogetherZoomOutAlongATiltedAxis) {
  Place({0, 500, 0}, {30, 0, 0});  // forward = (0, -0.5, 0.866)
  // The distance shrinks from 400 to 300. The modifier is again 10, without a sign, and the
  // direction comes from which of the two distances is larger. One unit backwards along the tilted
  // axis adds 0.5 to the height and takes 0.866 from z.
  Pinch(200, -50, 0.1);
  EXPECT_FLOAT_EQ(zoom->zoomModifier, 10);
  EXPECT_NEAR(Position().y, 500.5, 1e-3);
  EXPECT_NEAR(Position().z, -0.8660254, 1e-4) << "backwards moves the horizontal part too";
}

TEST_F(ZoomInZoomOutTest, TwoFingersThatKeepTheirDistanceDoNotZoom) {
  Place({0, 500, 0}, kLookingDown);
  Input::BeginTouch(0, {100, 100});
  Input::BeginTouch(1, {300, 100});
  engine.Tick(0.1);
  // Both fingers go up by 50 pixels, so their distance stays at 200. This would be a pan for one
  // finger, but two fingers do not pan here.
  Input::MoveTouch(0, {100, 150});
  Input::MoveTouch(1, {300, 150});
  engine.Tick(0.1);
  EXPECT_EQ(Position(), (Vec3{0, 500, 0}));
}

// One row of the clamp test: where the camera starts, how far each finger moves and the height it
// must end at. The name becomes part of the test's name, so it has to be unique and made of
// letters and digits.
struct ClampCase {
  const char* name;
  float startHeight;
  float move;  // per finger, outwards positive
  float wantHeight;
};

class ZoomClampTest : public ZoomInZoomOutTest, public ::testing::WithParamInterface<ClampCase> {};

// Fifty pixels per finger widen the distance from 200 to 300, which is 10 units in a one-second
// frame. From 500 that gives 490; from 65 it would give 55, which is raised to 60. The rows with
// no movement show that the clamp also works without a zoom.
TEST_P(ZoomClampTest, HeightStaysBetween60And1000) {
  Place({5, GetParam().startHeight, 7}, kLookingDown);
  Pinch(100, GetParam().move, 1.0);  // one-second frames: 20 units of zoom per 100 px
  EXPECT_FLOAT_EQ(Position().y, GetParam().wantHeight);
  // The clamp changes the height alone, so the horizontal place must come through unchanged.
  EXPECT_FLOAT_EQ(Position().x, 5);
  EXPECT_FLOAT_EQ(Position().z, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomClampTest,
    ::testing::Values(ClampCase{"AtFloorZoomingIn", 60, 50, 60}, ClampCase{"NearFloorZoomingIn", 65, 50, 60},
                      ClampCase{"AtCeilingZoomingOut", 1000, -50, 1000}, ClampCase{"InsideTheRange", 500, 50, 490},
                      ClampCase{"StartAboveTheCeiling", 5000, 0, 1000}, ClampCase{"StartBelowTheFloor", 0, 0, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomInZoomOutTest, TiltedZoomStoppedByTheClampStillMovesHorizontally) {
  Place({0, 60, 0}, {30, 0, 0});
  Pinch(100, 50, 1.0);  // 10 units forward: 5 down (clamped away), 8.66 north
  EXPECT_FLOAT_EQ(Position().y, 60);
  // The height is limited after the whole step has been made, so the horizontal part of the step
  // survives.
  EXPECT_NEAR(Position().z, 8.660254, 1e-4);
}

TEST_F(ZoomInZoomOutTest, SingleTouchWithoutMovementDoesNotMoveTheCamera) {
  Place({1, 300, 2}, kLookingDown);
  Input::BeginTouch(0, {400, 400});
  engine.Tick(0.1);
  engine.Tick(0.1);
  // The frames after lifting show that the end of a touch does not cause a late pan either.
  Input::EndTouch(0);
  engine.Tick(0.1);
  engine.Tick(0.1);
  EXPECT_EQ(Position(), (Vec3{1, 300, 2}));
}

TEST_F(ZoomInZoomOutTest, DraggingPansTheCameraOverTheGroundAgainstTheFinger) {
  Place({0, 300, 0}, kLookingDown);
  Input::BeginTouch(0, {500, 1000});
  engine.Tick(0.1);
  Input::MoveTouch(0, {600, 1200});  // a tenth of the width right, a tenth of the height up
  engine.Tick(0.1);
  // A tenth of the screen moves the camera one unit, against the finger, in both directions.
  EXPECT_NEAR(Position().x, -1, 1e-5);
  EXPECT_FLOAT_EQ(Position().y, 300) << "pan stays in the horizontal plane";
  EXPECT_NEAR(Position().z, -1, 1e-5);
  EXPECT_EQ(zoom->lastPanPosition, (Vec3{600, 1200, 0}));
  // Back by 200 pixels, a fifth of the width, moves the camera by +2, from -1 to 1. Measured from
  // the first touch at 500 it would have ended elsewhere. The finger's height is unchanged, and so
  // is z.
  Input::MoveTouch(0, {400, 1200});
  engine.Tick(0.1);
  EXPECT_NEAR(Position().x, 1, 1e-5) << "each step pans from the last position";
  EXPECT_NEAR(Position().z, -1, 1e-5);
}

TEST_F(ZoomInZoomOutTest, ThreeFingersNeitherPanNorZoomButTheClampHolds) {
  Place({3, 2000, 4}, kLookingDown);
  Input::BeginTouch(0, {100, 100});
  Input::BeginTouch(1, {300, 100});
  Input::BeginTouch(2, {500, 100});
  engine.Tick(0.1);
  Input::MoveTouch(0, {0, 100});
  Input::MoveTouch(1, {400, 300});
  Input::MoveTouch(2, {900, 100});
  engine.Tick(0.1);
  // The height falls from 2000 to the ceiling, which shows that the clamp does not depend on a
  // gesture being recognised.
  EXPECT_EQ(Position(), (Vec3{3, 1000, 4}));
}

// The same camera over a map, on a phone-sized screen.
class ZoomOverAMapTest : public ZoomInZoomOutTest {
 protected:
  // Map, zoom and camera angle are set before the first tick, in which the control starts and puts
  // the camera where it shows the map's centre at the map's zoom.
  ZoomOverAMapTest() {
    Input::SetScreenSize(540, 960);
    map = engine.CreateGameObject("Map")->AddComponent<platform::map::MapComponent>();
    map->initialCenter = {30.0444, 31.2357};
    map->initialZoom = 16;
    zoom->_map = map;
    Place({0, 300, -150}, {60, 0, 0});
    engine.Tick(0.1);
  }
  platform::map::MapView Seen() const { return platform::map::ViewThroughCamera(*map, *camera, {540, 960}); }
  // The middle of the view in map pixels at the current zoom. At that zoom a map pixel is as large
  // as a screen pixel, so differences can be compared directly with how far a finger moved.
  platform::map::PixelPoint SeenCentre() const { return platform::map::LatLonToPixel(Seen().Center(), Seen().Zoom()); }
  void Drag(platform::Vec2 from, platform::Vec2 by) {
    Input::BeginTouch(0, from);
    engine.Tick(0.1);
    Input::MoveTouch(0, from + by);
    engine.Tick(0.1);
    Input::EndTouch(0);
    engine.Tick(0.1);
  }

  platform::map::MapComponent* map = nullptr;
};

TEST_F(ZoomOverAMapTest, TheCameraStartsWhereItShowsTheMapsCentreAtItsZoom) {
  EXPECT_NEAR(Seen().Zoom(), 16, 1e-4);
  EXPECT_NEAR(Seen().Center().latitude, 30.0444, 1e-7);
  EXPECT_NEAR(Seen().Center().longitude, 31.2357, 1e-7);
  // Panned away, then the map redrawn elsewhere: back over its new centre at its new zoom.
  Drag({100, 100}, {250, -80});
  map->UpdateMap({25.6872, 32.6396}, 14);
  // The camera follows a redrawn map in the next frame, not within UpdateMap.
  engine.Tick(0.1);
  EXPECT_NEAR(Seen().Zoom(), 14, 1e-4);
  EXPECT_NEAR(Seen().Center().latitude, 25.6872, 1e-6);
  EXPECT_NEAR(Seen().Center().longitude, 32.6396, 1e-6);
}

TEST_F(ZoomOverAMapTest, ADragKeepsTheGroundUnderTheFinger) {
  const platform::Vec2 drags[] = {{40, 0}, {0, -75}, {-133, 57}};
  // The drags build on one another: each starts from the view the last one left, so the rule is
  // tested away from the start as well.
  for (const platform::Vec2 by : drags) {
    SCOPED_TRACE(by.x);
    const platform::map::PixelPoint before = SeenCentre();
    const double zoomBefore = Seen().Zoom();
    Drag({270, 480}, by);
    const platform::map::PixelPoint after = SeenCentre();
    // The finger moving right and up takes the ground with it: what the middle shows lies
    // left of and below (south of) what it showed.
    EXPECT_NEAR(after.x - before.x, -by.x, 0.05);
    // Screen y grows upwards and map pixels grow southwards, so the signs agree here while they
    // are opposite for x. A finger moving down by 75 brings into the middle what lay 75 pixels
    // further north.
    EXPECT_NEAR(after.y - before.y, by.y, 0.05);
    EXPECT_NEAR(Seen().Zoom(), zoomBefore, 1e-6) << "a drag does not zoom";
  }
}

TEST_F(ZoomOverAMapTest, ZoomButtonsAndPinchesScaleTheGroundAndKeepTheMiddle) {
  const platform::map::LatLon middle = Seen().Center();
  // The buttons move the camera at once, so no tick is needed before the view is read.
  zoom->ZoomIn();
  EXPECT_NEAR(Seen().Zoom(), 17, 1e-4);
  zoom->ZoomOut();
  zoom->ZoomOut();
  EXPECT_NEAR(Seen().Zoom(), 15, 1e-4);
  EXPECT_NEAR(Seen().Center().latitude, middle.latitude, 1e-7);
  EXPECT_NEAR(Seen().Center().longitude, middle.longitude, 1e-7);
  // Fingers from 100 to 150 pixels apart about the middle: the ground grows by half with them.
  Input::SetScreenSize(1000, 2000);  // where the fixture's pinch has its middle
  // The camera's height for a given zoom depends on the screen, so after the change of size it is
  // placed afresh for zoom 16, with the map's centre at the middle of the new screen.
  Place(platform::map::HomePosition(*map, *camera, {1000, 2000}, {500, 1000}), {60, 0, 0});
  const platform::map::LatLon centre = platform::map::ViewThroughCamera(*map, *camera, {1000, 2000}).Center();
  Pinch(50, 25, 0.1);
  const platform::map::MapView seen = platform::map::ViewThroughCamera(*map, *camera, {1000, 2000});
  // The distance goes from 100 to 150 pixels; a zoom level doubles the scale, so growing by half
  // adds log2(1.5), about 0.58 of a level.
  EXPECT_NEAR(seen.Zoom(), 16 + std::log2(1.5), 1e-4);
  EXPECT_NEAR(seen.Center().latitude, centre.latitude, 1e-7);
  EXPECT_NEAR(seen.Center().longitude, centre.longitude, 1e-7);
  Input::SetScreenSize(540, 960);
  // At either end of the height range the buttons stop, the button that way can no longer be
  // pressed, and the middle stays.
  auto* in = engine.CreateGameObject("ZoomIn")->AddComponent<platform::ui::Button>();
  auto* out = engine.CreateGameObject("ZoomOut")->AddComponent<platform::ui::Button>();
  zoom->_zoomInButton = in;
  zoom->_zoomOutButton = out;
  // One press halves or doubles the height, and from 60 to 1000 is little more than four
  // doublings. Ten presses therefore reach the end from any start, and the rest must leave the
  // camera there.
  for (int i = 0; i < 10; ++i) zoom->ZoomIn();
  EXPECT_FLOAT_EQ(Position().y, ZoomInZoomOut::kMinHeight);
  EXPECT_FALSE(in->interactable);
  EXPECT_TRUE(out->interactable);
  for (int i = 0; i < 10; ++i) zoom->ZoomOut();
  EXPECT_FLOAT_EQ(Position().y, ZoomInZoomOut::kMaxHeight);
  EXPECT_TRUE(in->interactable);
  EXPECT_FALSE(out->interactable);
  // The middle has now been through both ends of the range. A step cut short by the clamp must
  // also shorten its sideways part, or the tilted camera would have drifted.
  EXPECT_NEAR(Seen().Center().latitude, middle.latitude, 1e-7);
  EXPECT_NEAR(Seen().Center().longitude, middle.longitude, 1e-7);
}

TEST_F(ZoomOverAMapTest, APinchKeepsTheGroundBetweenTheFingersWhereItIs) {
  // What lies under a screen point (pixels from the bottom left) in the camera's view.
  const auto under = [&](platform::Vec2 p) {
    const platform::map::MapView v = Seen();
    const platform::map::PixelPoint c = platform::map::LatLonToPixel(v.Center(), v.Zoom());
    // The middle of the 540 x 960 screen is 270, 480. The point 120, 700 lies 150 to the left and
    // 220 above it, so 150 is taken from x and 220 from y, as map pixels grow southwards.
    return platform::map::PixelToLatLon({c.x + p.x - 270, c.y - (p.y - 480)}, v.Zoom());
  };
  // Fingers left of and above the middle moving apart, right of and below it moving together, and
  // exactly at the middle. Away from the middle, a zoom about the screen's centre would shift the
  // ground under the fingers.
  const struct { float cx, cy, halfGap, move; } cases[] = {{120, 700, 40, 30}, {400, 200, 80, -30}, {270, 480, 50, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cx);
    const platform::map::LatLon before = under({c.cx, c.cy});
    const double zoomBefore = Seen().Zoom();
    Input::BeginTouch(0, {c.cx - c.halfGap, c.cy});
    Input::BeginTouch(1, {c.cx + c.halfGap, c.cy});
    engine.Tick(0.1);
    Input::MoveTouch(0, {c.cx - c.halfGap - c.move, c.cy});
    Input::MoveTouch(1, {c.cx + c.halfGap + c.move, c.cy});
    engine.Tick(0.1);
    Input::EndTouch(0);
    Input::EndTouch(1);
    engine.Tick(0.1);
    // The first case goes from 40 to 70 pixels on either side, a factor of 1.75 or about 0.81 of a
    // level; the second goes from 80 to 50 and zooms out by about 0.68.
    EXPECT_NEAR(Seen().Zoom() - zoomBefore, std::log2((c.halfGap + c.move) / c.halfGap), 1e-4);
    const platform::map::LatLon after = under({c.cx, c.cy});
    EXPECT_NEAR(after.latitude, before.latitude, 1e-7);
    EXPECT_NEAR(after.longitude, before.longitude, 1e-7);
  }
}

TEST_F(ZoomOverAMapTest, TouchesMoveTheCameraOnlyWhileItsScreenIsShown) {
  platform::GameObject* screen = engine.CreateGameObject("Screen");
  // With a screen assigned, touches count only while that object is active. The tests above leave
  // it unset and their touches work.
  zoom->_screen = screen;
  screen->SetActive(false);
  const Vec3 still = Position();
  Drag({270, 480}, {120, 60});
  Pinch(50, 40, 0.1);
  // Pinch leaves its fingers down. They are lifted while the screen is still hidden, so that the
  // drag after showing it is a gesture of one finger.
  Input::EndTouch(0);
  Input::EndTouch(1);
  engine.Tick(0.1);
  // Compared exactly: neither the drag nor the pinch may move a hidden screen's camera even
  // slightly.
  EXPECT_EQ(Position(), still) << "hidden";
  screen->SetActive(true);
  Drag({270, 480}, {120, 60});
  EXPECT_NE(Position(), still) << "shown";
}

}  // namespace
}  // namespace app::test
