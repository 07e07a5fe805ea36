// The map drawn from real tile servers on loopback: the reference server's base map under the
// markers, and servers that answer 404, garbage or nothing at all, which leave the map drawn
// with what it has while the frames go on.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/render/MapLayer.h"
#include "platform/render/Screenshot.h"
#include "server/core/WaymarkServer.h"
#include "server/geo/TileRenderer.h"
#include "tests/platform/render/RenderFixture.h"
#include "tests/support/DemoServer.h"

namespace rendertest {
namespace {

namespace fs = std::filesystem;
using platform::map::LatLon;
using platform::map::MapComponent;
using platform::map::MapTiles;
using platform::render::MapLayer;

Pixel Colour(std::uint32_t rgb) {
  return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

// A loopback port bound and listening that never accepts: requests to it get no answer.
// With `listening` false it refuses connections instead.
class DeadPort {
 public:
  explicit DeadPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && (!listening || listen(fd_, 16) == 0) &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~DeadPort() {
    if (fd_ >= 0) close(fd_);
  }
  DeadPort(const DeadPort&) = delete;
  DeadPort& operator=(const DeadPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class BaseMapDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    dir_ = server_.Folder().string();
    world = engine.CreateGameObject("World");
    mapObject = engine.CreateGameObject("Ground", &world->transform());
    map = mapObject->AddComponent<MapComponent>();
    tiles = mapObject->AddComponent<MapTiles>();
    tiles->diskCacheFolder = dir_ + "/tile-cache";
    view->mapScreen = &Screen("Overview")->gameObject();
    view->map = map;
    view->mapMarkers = {world};
    view->placeMarkerTag = "Pin";
  }
  void TearDown() override {
    engine.Destroy(world);  // cancels fetches still running
    engine.Tick(1.0 / 30);
    server_.Stop();
  }

  void StartServer() {
    server_.options.threads = 8;
    server_.options.baseMapPath = WM_BASEMAP_FILE;
    server_.options.gazetteerPath = WM_GAZETTEER_INDEX;
    const platform::Result<void> started = server_.Start();
    ASSERT_TRUE(started) << started.error();
  }

  GameObject* Marker(LatLon at, const char* tag) {
    GameObject* m = engine.CreateGameObject("Marker", &world->transform());
    if (tag) m->SetTag(tag);
    m->transform().SetPosition(map->GeoToWorldPosition(at));
    return m;
  }

  // Frames until `done` holds after one, bounded by the wall clock.
  bool DrawUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      Draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (!done() && std::chrono::steady_clock::now() < deadline);
    return done();
  }

  // The share of pixels on a coarse grid over the whole surface that have colour `c`.
  double ShareOf(Pixel c) const {
    int hits = 0, all = 0;
    for (int y = 2; y < renderer.height(); y += 8)
      for (int x = 2; x < renderer.width(); x += 8, ++all)
        if (At(x, y) == c) ++hits;
    return static_cast<double>(hits) / all;
  }

  // Its scratch folder holds the tile cache too, whether the server runs or not.
  testsupport::DemoServer server_{"wm-basemap-draw"};
  std::string dir_;
  GameObject* world = nullptr;
  GameObject* mapObject = nullptr;
  MapComponent* map = nullptr;
  MapTiles* tiles = nullptr;
};

// Over land the screen is the base map's land colour around the markers, over the sea its
// water; the markers stay on top. The picture is kept in the build folder to look at.
TEST_F(BaseMapDrawTest, TheServersBaseMapShowsUnderTheMarkers) {
  StartServer();
  struct Case {
    const char* what;
    LatLon centre;
    int zoom;
    std::uint32_t ground;
  };
  const Case cases[] = {
      {"the Western Desert", {26.5, 27.5}, 9, server::TileRenderer::kLandColour},
      {"the Mediterranean", {34.0, 20.0}, 8, server::TileRenderer::kWaterColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->initialCenter = c.centre;
    map->initialZoom = c.zoom;
    tiles->urlTemplate = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/tiles/{z}/{x}/{y}.png";
    Draw();
    ASSERT_TRUE(map->IsInitialized());
    map->UpdateMap(c.centre, c.zoom);
    GameObject* pin = Marker({c.centre.latitude + 0.2, c.centre.longitude + 0.2}, "Pin");
    view->userMarker = Marker(c.centre, nullptr);
    // Every tile of the view fetched and drawn.
    ASSERT_TRUE(DrawUntil([&] {
      if (!tiles->Cache() || tiles->Placements().empty()) return false;
      for (const auto& placed : tiles->Placements())
        if (!tiles->Cache()->Contains(placed.id)) return false;
      return true;
    }));
    Draw();
    EXPECT_GT(ShareOf(Colour(c.ground)), 0.9);
    const platform::Vec2 p = MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), *map,
                                               pin->transform().position());
    const Pixel atPin = At(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(atPin.r > 180 && atPin.g < 90 && atPin.b < 90) << atPin;
    const Pixel atUser = At(renderer.width() / 2, renderer.height() / 2);
    EXPECT_TRUE(atUser.b > 180 && atUser.r < 90) << atUser;
    const std::string shot = std::string(WAYMARK_BIN_DIR "/base-map-") +
                             (c.ground == server::TileRenderer::kLandColour ? "land" : "sea") + ".png";
    EXPECT_TRUE(platform::render::WritePng(renderer, shot));
    engine.Destroy(pin);
    engine.Destroy(view->userMarker.Get());
  }
  // The tiles were kept in the cache folder for the next run.
  EXPECT_TRUE(fs::exists(dir_ + "/tile-cache"));
  EXPECT_FALSE(fs::is_empty(dir_ + "/tile-cache"));
}

// A tile server that answers 404, a picture that is none, refuses or never answers: the
// frames go on, the map shows its plain ground and grid, and the markers are drawn.
TEST_F(BaseMapDrawTest, BrokenTileServersLeaveTheMapDrawn) {
  httplib::Server broken;
  broken.Get(R"(/missing/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such tile", "text/plain");
  });
  broken.Get(R"(/garbage/(\d+)/(\d+)/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("\x89PNG\r\n\x1a\n this is no picture\0", 28), "image/png");
  });
  const int brokenPort = broken.bind_to_any_port("127.0.0.1");
  ASSERT_GT(brokenPort, 0);
  std::thread serving([&] { broken.listen_after_bind(); });
  const DeadPort refusing(false);
  const DeadPort silent(true);
  ASSERT_NE(refusing.port(), 0);
  ASSERT_NE(silent.port(), 0);

  struct Case {
    const char* what;
    std::string url;
    bool answers;  // a failure comes back; otherwise the fetches stay in flight
  };
  const std::string local = "http://127.0.0.1:";
  const Case cases[] = {
      {"404", local + std::to_string(brokenPort) + "/missing/{z}/{x}/{y}.png", true},
      {"garbage", local + std::to_string(brokenPort) + "/garbage/{z}/{x}/{y}.png", true},
      {"refused", local + std::to_string(refusing.port()) + "/{z}/{x}/{y}.png", true},
      {"silent", local + std::to_string(silent.port()) + "/{z}/{x}/{y}.png", false},
  };
  map->initialCenter = {30.0444, 31.2357};
  map->initialZoom = 12;
  Draw();
  GameObject* pin = Marker({30.05, 31.25}, "Pin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tiles->urlTemplate = c.url;
    if (c.answers) {
      ASSERT_TRUE(DrawUntil([&] { return tiles->Cache() && tiles->Cache()->Failures() > 0; }));
    } else {
      ASSERT_TRUE(DrawUntil([&] { return tiles->Cache() && tiles->Cache()->InFlight() > 0; }));
      // Frames keep coming while nothing answers.
      for (int i = 0; i < 20; ++i) Draw();
      EXPECT_GT(tiles->Cache()->InFlight(), 0u);
    }
    EXPECT_EQ(tiles->Cache()->Size(), 0u);
    const Pixel free = At(5, renderer.height() - 10);
    EXPECT_GT(free.Sum(), 400) << "the map's ground is drawn: " << free;
    const platform::Vec2 p = MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), *map,
                                               pin->transform().position());
    const Pixel atPin = At(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_TRUE(atPin.r > 180 && atPin.g < 90 && atPin.b < 90) << atPin;
  }
  tiles->urlTemplate.clear();
  Draw();  // drops the cache and with it the fetches still waiting
  broken.stop();
  serving.join();
}

}  // namespace
}  // namespace rendertest
