// How a camera sees a map: the ground point under the middle of its picture, the scale from
// its distance and field of view, and where it stands to show the map's centre at its zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/map/CameraView.h"

namespace platform::map {
namespace {

class CameraViewTest : public ::testing::Test {
 protected:
  CameraViewTest() {
    GameObject* ground = engine.CreateGameObject("Map");
    map = ground->AddComponent<MapComponent>();
    map->initialCenter = {30.0444, 31.2357};
    map->initialZoom = 16;
    camera = engine.CreateGameObject("Camera")->AddComponent<Camera>();
    engine.Tick(0.1);
  }
  void Place(Vec3 at, Vec3 euler) {
    camera->transform().localPosition = at;
    camera->transform().localEulerAngles = euler;
  }

  Engine engine;
  MapComponent* map = nullptr;
  Camera* camera = nullptr;
};

TEST_F(CameraViewTest, TheGroundUnderThePicturesMiddle) {
  struct Case {
    const char* what;
    Vec3 at, euler;
    double groundHeight;
    std::optional<Vec3> point;
    double distance;
  };
  const double tilted = 300 / std::sin(60 * M_PI / 180);
  const Case cases[] = {
      {"straight down", {5, 200, 7}, {90, 0, 0}, 0, Vec3{5, 0, 7}, 200},
      {"tilted north", {0, 300, -150}, {60, 0, 0}, 0, Vec3{0, 0, static_cast<float>(-150 + tilted / 2)}, tilted},
      {"over raised ground", {0, 300, 0}, {90, 0, 0}, 100, Vec3{0, 100, 0}, 200},
      {"level: read as looking down", {1, 50, 2}, {0, 0, 0}, 0, Vec3{1, 0, 2}, 50},
      {"looking up: read as looking down", {1, 50, 2}, {-30, 0, 0}, 0, Vec3{1, 0, 2}, 50},
      {"on the ground: none", {1, 0, 2}, {90, 0, 0}, 0, std::nullopt, 0},
      {"below it: none", {1, -5, 2}, {90, 0, 0}, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(c.at, c.euler);
    const std::optional<CameraGround> g = GroundUnder(*camera, c.groundHeight);
    ASSERT_EQ(g.has_value(), c.point.has_value());
    if (!g) continue;
    EXPECT_NEAR(g->point.x, c.point->x, 1e-3);
    EXPECT_NEAR(g->point.y, c.point->y, 1e-3);
    EXPECT_NEAR(g->point.z, c.point->z, 1e-3);
    EXPECT_NEAR(g->distance, c.distance, 1e-3);
  }
}

TEST_F(CameraViewTest, HalfTheDistanceIsOneZoomLevelDeeper) {
  const Viewport screen{540, 960};
  // Straight down: the home distance shows the map's own zoom and centre.
  Place({}, {90, 0, 0});
  Place(HomePosition(*map, *camera, screen, {270, 480}), {90, 0, 0});
  const double d = HomeDistance(*map, *camera, screen.height);
  EXPECT_NEAR(camera->transform().position().y, d, 1e-3);
  EXPECT_NEAR(PixelsPerUnit(*camera, d, screen.height), kTileSize / map->view().TileWorldSize(), 1e-9);
  const struct {
    double distanceFactor, zoom;
  } cases[] = {{1, 16}, {0.5, 17}, {0.25, 18}, {2, 15}, {std::sqrt(2.0), 15.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distanceFactor);
    Place({0, static_cast<float>(d * c.distanceFactor), 0}, {90, 0, 0});
    const MapView seen = ViewThroughCamera(*map, *camera, screen);
    EXPECT_NEAR(seen.Zoom(), c.zoom, 1e-5);
    EXPECT_NEAR(seen.Center().latitude, 30.0444, 1e-9);
    EXPECT_NEAR(seen.Center().longitude, 31.2357, 1e-9);
  }
  // A screen twice as high shows the same ground with twice the pixels: one level deeper.
  EXPECT_NEAR(ViewThroughCamera(*map, *camera, {1080, 1920}).Zoom() - ViewThroughCamera(*map, *camera, screen).Zoom(),
              1, 1e-9);
}

TEST_F(CameraViewTest, GoingHomePutsTheMapsCentreAtTheAskedScreenPoint) {
  const Viewport screen{540, 960};
  const Vec2 points[] = {{270, 480}, {270, 800}, {100, 200}};
  for (const Vec2 at : points) {
    SCOPED_TRACE(at.y);
    Place({}, {60, 0, 0});
    Place(HomePosition(*map, *camera, screen, at), {60, 0, 0});
    const MapView seen = ViewThroughCamera(*map, *camera, screen);
    EXPECT_NEAR(seen.Zoom(), 16, 1e-5);
    // Where the map's centre is drawn in that view, in pixels from the bottom left.
    const PixelPoint c = LatLonToPixel(map->CenterLatitudeLongitude(), 16);
    const PixelPoint m = LatLonToPixel(seen.Center(), 16);
    EXPECT_NEAR(screen.width / 2 + (c.x - m.x), at.x, 0.05);
    EXPECT_NEAR(screen.height / 2 - (c.y - m.y), at.y, 0.05);
  }
}

}  // namespace
}  // namespace platform::map
