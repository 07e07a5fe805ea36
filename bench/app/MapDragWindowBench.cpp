// A frame of the map in a real window while a finger drags it (on the display in DISPLAY;
// scripts/bench starts an Xvfb of its own for it when there is none; without a display the
// figures are reported as skipped): 1,000 labelled place markers kept on their positions by
// the app's spawner around Cairo, the camera moved by the app's gestures, and the tiles of
// the ground fetched from a reference server the benchmark starts while the drag keeps
// uncovering new ones. One frame is the window's events, the engine's frame and the picture
// drawn and shown on the X server.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneNames.h"
#include "app/map/SpawnOnMap.h"
#include "app/map/ZoomInZoomOut.h"
#include "bench/support/Child.h"
#include "bench/support/DemoServerChild.h"
#include "bench/support/Figures.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/render/SceneView.h"
#include "platform/render/Window.h"
#include "scene/MainScreens.h"
#include "scene/SceneKit.h"
#include "tests/support/LoopbackPort.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMarkers = 1000;

const bench::Figure kP99{"map: a frame while dragging, 1,000 markers, tiles loading (p99)",
                         0,
                         "",
                         0,
                         "ms",
                         bench::Better::Lower,
                         bench::GoalOn::Value,
                         8};
const bench::Figure kMedian{"map: a frame while dragging, 1,000 markers, tiles loading (median)",
                            0,
                            "",
                            0,
                            "ms",
                            bench::Better::Lower,
                            bench::GoalOn::None,
                            0};

void Skip(const std::string& why) {
  for (const bench::Figure& f : {kP99, kMedian}) bench::ReportSkipped(f, why);
}

// The map screen's parts as the app's scene builds them, without the screens around them.
struct MapScene {
  explicit MapScene(const std::string& tileUrl) {
    platform::Debug::SetQuiet(true);
    platform::GameObject* canvas = scene::MakeNode(engine, nullptr, app::names::kCanvas);
    auto* view = canvas->AddComponent<platform::render::SceneView>();
    platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), app::names::kScreens);
    platform::GameObject* screen = scene::MakeNode(engine, &screens->transform(), app::names::screen::kMap);
    scene::PlaceFill(*screen);
    platform::GameObject* world = engine.CreateGameObject(app::names::object::kWorld);
    platform::GameObject* eye = engine.CreateGameObject(app::names::object::kMainCamera, &world->transform());
    eye->transform().localEulerAngles = {60, 0, 0};
    auto* camera = eye->AddComponent<platform::Camera>();
    auto* gestures = eye->AddComponent<app::ZoomInZoomOut>();
    platform::GameObject* mapObject = engine.CreateGameObject(app::names::object::kMap, &world->transform());
    auto* map = mapObject->AddComponent<platform::map::MapComponent>();
    gestures->_map = map;
    gestures->_screen = screen;
    tiles = mapObject->AddComponent<platform::map::MapTiles>();
    tiles->urlTemplate = tileUrl;
    tiles->camera = camera;
    platform::GameObject* markers = engine.CreateGameObject("Markers", &world->transform());
    spawner = mapObject->AddComponent<app::SpawnOnMap>();
    spawner->_map = map;
    spawner->ParentObj = markers;
    spawner->_markerTemplate = scene::MarkerTemplate(engine);
    view->mapScreen = screen;
    view->map = map;
    view->mapCamera = camera;
    view->mapMarkers = {markers};
    view->placeMarkerTag = app::names::tag::kPlaceMarker;
    engine.Tick(1.0 / 60);
    // Places spread evenly over the ground the drag goes round (13 by 6 km, a little beyond).
    for (int i = 0; i < kMarkers; ++i) {
      const double u = std::fmod(i * 0.6180339887, 1.0), v = std::fmod(i * 0.7548776662, 1.0);
      spawner->SpwanMark({30.0444 - 0.01 + 0.0757 * u, 31.2357 - 0.01 + 0.149 * v}, "Place " + std::to_string(i), "",
                         "", false);
    }
  }
  platform::Engine engine;
  app::SpawnOnMap* spawner = nullptr;
  platform::map::MapTiles* tiles = nullptr;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1) + 0.5)));
  return v[at];
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    Skip("no display (DISPLAY is not set)");
    return 0;
  }
  const fs::path home = fs::temp_directory_path() / ("wm-bench-map-window-" + std::to_string(::getpid()));
  fs::create_directories(home);
  bench::DemoServerChild server(WAYMARK_BIN_DIR, home);
  if (!server.WaitListening(10)) {
    std::fprintf(stderr, "the reference server did not start\n");
    return 1;
  }
  const std::string base = server.BaseUrl();

  platform::render::Window window;
  if (const platform::Result<void> opened = window.Open("Waymark map drag"); !opened) {
    Skip(opened.error());
    return 0;
  }
  constexpr int kStroke = 25;
  MapScene s(base + "/tiles/{z}/{x}/{y}.png");
  const int frames = bench::Smoke() ? 60 : 60 * (kStroke + 1);
  const int warmUp = 30;
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(frames));
  // The finger drags in strokes of 300 pixels, 12 a frame, lifted for a frame between them,
  // taking the ground round a rectangle of 6,000 by 3,000 pixels: east, north, west and south
  // again. The ground moves under it all the time and new tiles come into view every few frames.
  const platform::Vec2 centre{270, 480};
  const platform::Vec2 legs[] = {{-12, 0}, {0, -12}, {12, 0}, {0, 12}};  // the finger against the way
  const int legStrokes[] = {20, 10, 20, 10};
  platform::Vec2 start{}, step{};
  for (int frame = 0; frame < warmUp + frames; ++frame) {
    const int k = (frame / (kStroke + 1)) % 60, phase = frame % (kStroke + 1);
    if (phase == 0) {
      int leg = 0, sum = legStrokes[0];
      while (k >= sum) sum += legStrokes[++leg];
      step = legs[leg];
      start = centre - step * (kStroke / 2.0f);
      platform::Input::BeginTouch(0, start);
    } else if (phase == kStroke) {
      platform::Input::EndTouch(0);
    } else {
      platform::Input::MoveTouch(0, start + step * static_cast<float>(phase));
    }
    const auto t0 = Clock::now();
    if (!window.PumpEvents()) break;
    s.engine.Tick(1.0 / 60);
    window.Present(s.engine);
    const auto t1 = Clock::now();
    if (frame >= warmUp) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  platform::Input::EndTouch(0);
  s.engine.Tick(1.0 / 60);
  // That the frames did what they claim: tiles came in while dragging.
  const platform::map::TileCache* cache = s.tiles->Cache();
  std::printf("tiles in the cache after the drag: %zu (last error: %s)\n", cache ? cache->Size() : 0,
              cache ? cache->LastError().c_str() : "no cache");
  window.Close();
  (void)server.Stop();
  std::error_code ec;
  fs::remove_all(home, ec);

  bench::Figure p99 = kP99;
  p99.waymark = Percentile(ms, 0.99);
  bench::Report(p99);
  bench::Figure median = kMedian;
  median.waymark = Percentile(ms, 0.5);
  bench::Report(median);
  return 0;
}
