// The map drawn as its camera sees it: a drag, a pinch and the zoom buttons move the tiles,
// the pins and the user's dot as one; a place is drawn where the tiles show it; and the
// user's dot stands at its latitude/longitude on a map of another screen at another zoom.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/map/ZoomInZoomOut.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "platform/map/CameraView.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/render/MapLayer.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::Input;
using platform::Vec2;
using platform::map::LatLon;
using platform::map::MapComponent;
using platform::map::MapTiles;
using platform::map::TileId;
using platform::render::MapLayer;

constexpr LatLon kCairo{30.0444, 31.2357};
constexpr LatLon kMuseum{30.0478, 31.2333};  // a place a little north-west of the centre
constexpr Pixel kTileA{120, 120, 120};
constexpr Pixel kTileB{170, 170, 170};
constexpr Pixel kMark{0, 255, 0};

bool IsPin(Pixel p) { return p.r > 180 && p.g < 90 && p.b < 90; }
bool IsUser(Pixel p) { return p.b > 180 && p.r < 90; }
bool IsMark(Pixel p) { return p == kMark; }

// Tiles in a checkerboard of two greys, each with a green square where `mark` lies in it, so
// that the picture shows where the tiles put both their edges and that place.
// A server without tiles deeper than `maxZoom` answers those with a failure.
platform::map::TileFetcher CheckerTiles(LatLon mark, std::vector<TileId>* fetched, int maxZoom = 22) {
  return [mark, fetched, maxZoom](const std::string& url) {
    TileId id;
    const std::size_t at = url.find("/tiles/");
    std::sscanf(url.c_str() + at, "/tiles/%d/%d/%d.png", &id.z, &id.x, &id.y);
    if (fetched) fetched->push_back(id);
    if (id.z > maxZoom) {
      return platform::map::TileFetchPoll(
          [] { return std::optional<platform::Result<platform::TexturePtr>>(platform::Failure("404 no such tile")); });
    }
    auto tile = std::make_shared<platform::Texture>();
    tile->width = tile->height = 256;
    const Pixel fill = (id.x + id.y) % 2 == 0 ? kTileA : kTileB;
    tile->rgba.reserve(std::size_t{256} * 256 * 4);
    const platform::map::PixelPoint p = platform::map::LatLonToPixel(mark, id.z);
    const double mx = p.x - id.x * 256.0, my = p.y - id.y * 256.0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const bool marked = std::abs(x + 0.5 - mx) < 4 && std::abs(y + 0.5 - my) < 4;
        const Pixel c = marked ? kMark : fill;
        tile->rgba.insert(tile->rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                             static_cast<std::uint8_t>(c.b), 255});
      }
    }
    return platform::map::TileFetchPoll(
        [tile] { return std::optional<platform::Result<platform::TexturePtr>>(platform::TexturePtr(tile)); });
  };
}

class MapCameraDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Input::Reset();
    Input::SetScreenSize(renderer.width(), renderer.height());
    world = engine.CreateGameObject("World");
    mapObject = engine.CreateGameObject("Ground", &world->transform());
    map = mapObject->AddComponent<MapComponent>();
    map->initialCenter = kCairo;
    map->initialZoom = 16;
    tiles = mapObject->AddComponent<MapTiles>();
    tiles->urlTemplate = "http://127.0.0.1:9/tiles/{z}/{x}/{y}.png";
    tiles->fetch = CheckerTiles(kMuseum, &fetched);
    GameObject* eye = engine.CreateGameObject("MapCamera", &world->transform());
    eye->transform().localEulerAngles = {60, 0, 0};
    camera = eye->AddComponent<platform::Camera>();
    gestures = eye->AddComponent<app::ZoomInZoomOut>();
    gestures->_map = map;
    tiles->camera = camera;
    view->mapScreen = &Screen("Overview")->gameObject();
    view->map = map;
    view->mapCamera = camera;
    view->mapMarkers = {world};
    view->placeMarkerTag = "Pin";
  }
  void TearDown() override { Input::Reset(); }

  GameObject* Pin(MapComponent& on, LatLon at, Transform* parent) {
    GameObject* m = engine.CreateGameObject("Pin", parent);
    m->SetTag("Pin");
    m->transform().SetPosition(on.GeoToWorldPosition(at));
    return m;
  }

  // Frames until every tile of the view is in the cache.
  void DrawLoaded() {
    for (int i = 0; i < 20; ++i) {
      Draw();
      bool all = tiles->Cache() && !tiles->Placements().empty();
      for (const auto& p : tiles->Placements()) all = all && tiles->Cache()->Contains(p.id);
      if (all) break;
    }
    Draw();
  }

  // The middle of the pixels for which `pred` holds, and how many there are.
  template <class P>
  Vec2 Centre(P pred, int* count = nullptr) const {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < renderer.height(); ++y)
      for (int x = 0; x < renderer.width(); ++x)
        if (pred(At(x, y))) {
          sx += x;
          sy += y;
          ++n;
        }
    if (count) *count = n;
    return n ? Vec2{static_cast<float>(sx / n), static_cast<float>(sy / n)} : Vec2{-1, -1};
  }

  // Where the tiles' grey changes along row `y` (columns) or column `x` (rows).
  std::vector<int> EdgesAlongRow(int y) const {
    std::vector<int> edges;
    for (int x = 1; x < renderer.width(); ++x)
      if (At(x, y) != At(x - 1, y) && (At(x, y) == kTileA || At(x, y) == kTileB)) edges.push_back(x);
    return edges;
  }
  std::vector<int> EdgesAlongColumn(int x) const {
    std::vector<int> edges;
    for (int y = 1; y < renderer.height(); ++y)
      if (At(x, y) != At(x, y - 1) && (At(x, y) == kTileA || At(x, y) == kTileB)) edges.push_back(y);
    return edges;
  }
  // How many edges of `before` that stay on a screen `size` long are found `by` further on
  // in `after` (within a pixel), and how many should be.
  static std::pair<int, int> Moved(const std::vector<int>& before, const std::vector<int>& after, float by, int size) {
    int found = 0, expected = 0;
    for (int e : before) {
      const float want = static_cast<float>(e) + by;
      if (want < 4 || want > static_cast<float>(size - 4)) continue;
      ++expected;
      for (int a : after)
        if (std::abs(static_cast<float>(a) - want) <= 1) {
          ++found;
          break;
        }
    }
    return {found, expected};
  }

  // One finger down at `from`, moved by `by` in the next frame and lifted (screen pixels from
  // the bottom left, as touches count).
  void Drag(Vec2 from, Vec2 by) {
    Input::BeginTouch(0, from);
    engine.Tick(1.0 / 30);
    Input::MoveTouch(0, from + by);
    engine.Tick(1.0 / 30);
    Input::EndTouch(0);
    engine.Tick(1.0 / 30);
  }

  double DrawnZoom() const { return MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()).view.Zoom(); }

  GameObject* world = nullptr;
  GameObject* mapObject = nullptr;
  MapComponent* map = nullptr;
  MapTiles* tiles = nullptr;
  platform::Camera* camera = nullptr;
  app::ZoomInZoomOut* gestures = nullptr;
  std::vector<TileId> fetched;
};

TEST_F(MapCameraDrawTest, ADragMovesTilesPinsAndTheUserByTheDraggedPixels) {
  DrawLoaded();
  GameObject* pin = Pin(*map, {30.0425, 31.2330}, &world->transform());
  view->userMarker = Pin(*map, kCairo, &world->transform());
  view->userMarker->SetTag("");
  DrawLoaded();
  EXPECT_NEAR(DrawnZoom(), 16, 1e-6) << "the camera went to where it shows the map's own zoom";
  struct Case {
    const char* what;
    Vec2 by;  // finger movement, x right and y up
  };
  const Case cases[] = {{"right and up", {37, 23}}, {"left and down", {-61, -45}}, {"a long way right", {150, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int> columns = EdgesAlongRow(100), rows = EdgesAlongColumn(60);
    const Vec2 pinAt = Centre(IsPin), userAt = Centre(IsUser);
    ASSERT_FALSE(columns.empty());
    ASSERT_FALSE(rows.empty());
    ASSERT_GT(pinAt.x, 0);
    ASSERT_GT(userAt.x, 0);
    Drag({270, 480}, c.by);
    DrawLoaded();
    // On the surface y grows downwards: a finger moving up moves the picture up.
    const Vec2 want{c.by.x, -c.by.y};
    const auto [columnsFound, columnsExpected] = Moved(columns, EdgesAlongRow(100), want.x, renderer.width());
    EXPECT_GT(columnsExpected, 0);
    EXPECT_EQ(columnsFound, columnsExpected) << "tile edges across";
    const auto [rowsFound, rowsExpected] = Moved(rows, EdgesAlongColumn(60), want.y, renderer.height());
    EXPECT_GT(rowsExpected, 0);
    EXPECT_EQ(rowsFound, rowsExpected) << "tile edges down";
    const Vec2 pinAfter = Centre(IsPin), userAfter = Centre(IsUser);
    EXPECT_NEAR(pinAfter.x - pinAt.x, want.x, 1) << "pin";
    EXPECT_NEAR(pinAfter.y - pinAt.y, want.y, 1) << "pin";
    EXPECT_NEAR(userAfter.x - userAt.x, want.x, 1) << "user";
    EXPECT_NEAR(userAfter.y - userAt.y, want.y, 1) << "user";
  }
  engine.Destroy(pin);
}

TEST_F(MapCameraDrawTest, ZoomingInDrawsAndFetchesDeeperTiles) {
  DrawLoaded();
  const double before = DrawnZoom();
  ASSERT_NEAR(before, 16, 1e-6);
  gestures->ZoomIn();
  DrawLoaded();
  EXPECT_NEAR(DrawnZoom(), 17, 1e-4) << "twice as close: one zoom level deeper";
  ASSERT_FALSE(tiles->Placements().empty());
  for (const auto& p : tiles->Placements()) EXPECT_EQ(p.id.z, 17);
  bool fetched17 = false;
  for (const TileId& t : fetched) fetched17 = fetched17 || t.z == 17;
  EXPECT_TRUE(fetched17) << "the tiles drawn are the tiles fetched";

  // A pinch apart zooms in, together out; between integer zooms the nearest tiles are scaled.
  Input::BeginTouch(0, {200, 480});
  Input::BeginTouch(1, {340, 480});
  engine.Tick(1.0 / 30);
  Input::MoveTouch(0, {160, 480});
  Input::MoveTouch(1, {380, 480});
  engine.Tick(1.0 / 30);
  Input::EndTouch(0);
  Input::EndTouch(1);
  engine.Tick(1.0 / 30);
  EXPECT_NEAR(DrawnZoom(), 17 + std::log2(220.0 / 140.0), 1e-3);
  gestures->ZoomOut();
  gestures->ZoomOut();
  EXPECT_LT(DrawnZoom(), 16.0);
}

TEST_F(MapCameraDrawTest, BeyondTheServersDeepestZoomTheTilesAboveStandIn) {
  constexpr LatLon kNear{30.0449, 31.2352};  // on the screen at zoom 18
  tiles->fetch = CheckerTiles(kNear, &fetched, 16);
  DrawLoaded();
  gestures->ZoomIn();
  gestures->ZoomIn();
  for (int i = 0; i < 5; ++i) Draw();
  ASSERT_NEAR(DrawnZoom(), 18, 1e-4);
  // No bare ground: every pixel on a grid shows a tile's grey or its mark.
  int tilePixels = 0, all = 0;
  for (int y = 2; y < renderer.height(); y += 16)
    for (int x = 2; x < renderer.width(); x += 16, ++all)
      if (const Pixel p = At(x, y); p == kTileA || p == kTileB || p == kMark) ++tilePixels;
  EXPECT_EQ(tilePixels, all);
  // The part of the zoom-16 tile that is drawn is the one that holds the view: its mark lies
  // where the place does, four times as large.
  int marks = 0;
  const Vec2 mark = Centre(IsMark, &marks);
  const Vec2 want = MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), kNear);
  EXPECT_GT(marks, 400);
  EXPECT_NEAR(mark.x, want.x, 2);
  EXPECT_NEAR(mark.y, want.y, 2);
}

TEST_F(MapCameraDrawTest, APlaceIsDrawnWhereTheTilesShowItAtAnyZoom) {
  DrawLoaded();
  GameObject* pin = Pin(*map, kMuseum, &world->transform());
  const float factors[] = {1.0f, 1.37f, 0.61f, 2.4f};
  for (float f : factors) {
    SCOPED_TRACE(f);
    gestures->ZoomBy(f);
    pin->SetActive(false);
    DrawLoaded();
    int marks = 0;
    const Vec2 mark = Centre(IsMark, &marks);
    ASSERT_GT(marks, 0) << "the tiles' mark is on the screen";
    pin->SetActive(true);
    Draw();
    const Vec2 at = Centre(IsPin);
    EXPECT_NEAR(at.x, mark.x, 1);
    EXPECT_NEAR(at.y, mark.y, 1);
    const Vec2 projected =
        MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), kMuseum);
    EXPECT_NEAR(projected.x, mark.x, 1);
    EXPECT_NEAR(projected.y, mark.y, 1);
  }
}

TEST_F(MapCameraDrawTest, OnAnotherScreensMapTheUserStandsAtItsPositionAndOtherPinsStayAway) {
  DrawLoaded();
  view->userMarker = Pin(*map, kCairo, &world->transform());
  view->userMarker->SetTag("");
  GameObject* searchPin = Pin(*map, kCairo, &world->transform());  // the map screen's, on its ground
  // A second screen with a map of its own at zoom 4 over Europe, its own camera and its own pin.
  Transform* history = Screen("History", false);
  GameObject* pinMapObject = scene::MakeNode(engine, history, "PinMap");
  auto* pinMap = pinMapObject->AddComponent<MapComponent>();
  pinMap->initialCenter = {48, 10};
  pinMap->initialZoom = 4;
  GameObject* eye = engine.CreateGameObject("PinMapCamera", history);
  eye->transform().localEulerAngles = {60, 0, 0};
  auto* pinCamera = eye->AddComponent<platform::Camera>();
  eye->AddComponent<app::ZoomInZoomOut>()->_map = pinMap;
  view->screenMaps.push_back({&history->gameObject(), pinMap, pinCamera, {}});
  view->mapScreen->SetActive(false);
  history->gameObject().SetActive(true);
  Draw();
  constexpr LatLon kAthens{37.98, 23.73};
  GameObject* own = Pin(*pinMap, kAthens, &pinMapObject->transform());
  Draw();
  Draw();

  const MapLayer::Drawn drawn = MapLayer::ViewOf(*view, *pinMap, renderer.width(), renderer.height());
  EXPECT_NEAR(drawn.view.Zoom(), 4, 1e-6);
  const Vec2 user = Centre(IsUser);
  const Vec2 want = MapLayer::Project(drawn, kCairo);
  EXPECT_NEAR(user.x, want.x, 1.5);
  EXPECT_NEAR(user.y, want.y, 1.5);
  // Back from the picture to the ground: the dot is in Egypt.
  const platform::map::PixelPoint centre = platform::map::LatLonToPixel(drawn.view.Center(), 4);
  const LatLon under = platform::map::PixelToLatLon(
      {centre.x + user.x - drawn.screen.width / 2, centre.y + user.y - drawn.screen.height / 2}, 4);
  EXPECT_TRUE(under.latitude > 22 && under.latitude < 31.7 && under.longitude > 25 && under.longitude < 35)
      << under.latitude << "," << under.longitude;
  // Only this map's pin: the map screen's stands on the other map's ground.
  int pins = 0;
  const Vec2 pinAt = Centre(IsPin, &pins);
  const Vec2 athens = MapLayer::Project(drawn, kAthens);
  EXPECT_NEAR(pinAt.x, athens.x, 1.5);
  EXPECT_NEAR(pinAt.y, athens.y, 1.5);
  own->SetActive(false);
  Draw();
  Centre(IsPin, &pins);
  EXPECT_EQ(pins, 0) << "the map screen's pin is not drawn on this map";
  EXPECT_TRUE(searchPin->IsAlive());
}

}  // namespace
}  // namespace rendertest
