// The map's tiles fetched over real HTTP from a tile server on loopback, through the engine's
// frames.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "MapTestScene.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "tests/support/TestHttpServer.h"

namespace app::test {
namespace {

using platform::map::MapTiles;
using platform::map::TileId;

// Reads the whole file as raw bytes. If it cannot be opened the result is an empty string and not
// an error, which is why the first test checks png before anything else.
std::string TilePng() {
  std::ifstream in(WAYMARK_SOURCE_DIR "/tests/platform/map/data/tile_256.png", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class MapTilesTest : public MapTestScene {
 protected:
  MapTilesTest() {
    png = TilePng();
    // Zoom 1 has four tiles; a 512 x 512 screen centred on 0,0 shows exactly those.
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 2; ++y)
        server.Get("/1/" + std::to_string(x) + "/" + std::to_string(y) + ".png",
                   testsupport::TestHttpServer::Reply(200, png, "image/png"));
    // The world tile, which stands in for them while they load.
    server.Get("/0/0/0.png", testsupport::TestHttpServer::Reply(200, png, "image/png"));
    // Comes after the base constructor, whose Input::Reset would otherwise put the size back to
    // 1080 x 1920. At zoom 1 the world is two tiles of 256 pixels each way, so 512 x 512 fits it
    // exactly.
    platform::Input::SetScreenSize(512, 512);
    platform::GameObject* o = engine.CreateGameObject("Map");
    map = o->AddComponent<platform::map::MapComponent>();
    map->initialCenter = {0, 0};
    map->initialZoom = 1;
    // No urlTemplate is set here; each test gives its own before the Tick that is to use it.
    tiles = o->AddComponent<MapTiles>();
  }
  // Frames until `done` holds, bounded in wall time.
  template <class F>
  bool FramesUntil(F done) {
    // The limit is in wall time because the answers arrive over a real socket, while Tick only
    // moves app time on by a sixtieth of a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      engine.Tick(1.0 / 60);
      std::this_thread::yield();
    }
    // Asks once more, so a condition that comes true just as the time runs out still counts.
    return done();
  }

  testsupport::TestHttpServer server;
  std::string png;
  platform::map::MapComponent* map = nullptr;
  MapTiles* tiles = nullptr;
};

TEST_F(MapTilesTest, TilesOfTheViewAreFetchedOnceAndCached) {
  ASSERT_FALSE(png.empty());
  ASSERT_TRUE(server.IsListening());
  tiles->urlTemplate = server.Url("/{z}/{x}/{y}.png");
  // There is no cache until a Tick has run with a usable template, hence the null check. Five is
  // the four tiles of the view plus the world tile.
  ASSERT_TRUE(FramesUntil([&] { return tiles->Cache() && tiles->Cache()->Size() == 5; }))
      << (tiles->Cache() ? tiles->Cache()->LastError() : "no cache");
  EXPECT_EQ(tiles->Placements().size(), 4u);
  for (const auto& placement : tiles->Placements()) {
    const auto texture = tiles->Get(placement.id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 256);
  }
  // Half a second of app time with the view unchanged; the request count must stay at five.
  for (int i = 0; i < 30; ++i) engine.Tick(1.0 / 60);
  EXPECT_EQ(server.RequestCount(), 5u) << "cached tiles are not fetched again";
}

TEST_F(MapTilesTest, EmptyOrBadTemplateFetchesNothing) {
  engine.Tick(1.0 / 60);
  EXPECT_EQ(tiles->Cache(), nullptr);
  EXPECT_TRUE(tiles->Placements().empty());
  // All three placeholders are there, so it is the file scheme that gets this template refused.
  // The refusal is logged and no cache is made.
  tiles->urlTemplate = "file:///etc/{z}/{x}/{y}";
  engine.Tick(1.0 / 60);
  EXPECT_EQ(tiles->Cache(), nullptr);
  EXPECT_TRUE(log.Contains("cannot be used"));
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(MapTilesTest, MovingTheMapChangesTheCover) {
  tiles->urlTemplate = server.Url("/{z}/{x}/{y}.png");
  // One Tick is enough for the placements, which do not wait for images. The test depends on that,
  // as the server has no tiles for zoom 3.
  engine.Tick(1.0 / 60);
  ASSERT_EQ(tiles->Placements().size(), 4u);
  map->UpdateMap({0, 0}, 3);
  engine.Tick(1.0 / 60);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(tiles->Placements().empty());
  for (const auto& placement : tiles->Placements()) EXPECT_EQ(placement.id.z, 3);
}

}  // namespace
}  // namespace app::test
