// GET /tiles/{z}/{x}/{y}.png on a real server over loopback, drawing the base map and the
// gazetteer the build makes: what lands where, which addresses exist, and the caches.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "server/Database.h"
#include "server/TileRenderer.h"
#include "server/WaymarkServer.h"

namespace {

namespace fs = std::filesystem;
using server::TileRenderer;

constexpr double kPi = 3.14159265358979323846;

// The pixel of a position on tile (z, x, y), or outside [0, 256) when it is not on it.
struct TilePixel {
  int x, y;
};
TilePixel PixelOf(double lat, double lon, int z, int tx, int ty) {
  const double side = 256.0 * std::ldexp(1.0, z);
  const double phi = lat * kPi / 180;
  const double wx = (lon + 180) / 360 * side;
  const double wy = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2 * side;
  return {static_cast<int>(std::floor(wx - tx * 256.0)), static_cast<int>(std::floor(wy - ty * 256.0))};
}

std::uint32_t ColourAt(const platform::Texture& tile, TilePixel p) {
  const std::size_t at = (static_cast<std::size_t>(p.y) * tile.width + p.x) * 4;
  return (std::uint32_t{tile.rgba[at]} << 16) | (std::uint32_t{tile.rgba[at + 1]} << 8) | tile.rgba[at + 2];
}

class TileEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wm-tile-server-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (server_) server_->Stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Start(const std::string& baseMap = WM_BASEMAP_FILE) {
    server::ServerOptions options;
    options.port = 0;
    options.dbPath = dir_ + "/waymark.db";
    options.dataDir = dir_ + "/data";
    options.threads = 8;
    options.seedDemo = true;
    options.gazetteerPath = WM_GAZETTEER_INDEX;
    options.baseMapPath = baseMap;
    server_ = std::make_unique<server::WaymarkServer>(options);
    ASSERT_TRUE(server_->Start()) << server_->Error();
  }

  httplib::Result Fetch(const std::string& path) const {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(30, 0);
    return client.Get(path);
  }

  platform::Texture Tile(int z, int x, int y) const {
    const std::string path = "/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
    auto res = Fetch(path);
    if (!res || res->status != 200) {
      ADD_FAILURE() << path << " did not answer 200";
      return {};
    }
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    auto decoded =
        platform::DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(res->body.data()), res->body.size()));
    if (!decoded) {
      ADD_FAILURE() << path << ": " << decoded.error();
      return {};
    }
    EXPECT_EQ(decoded->width, TileRenderer::kTileSize);
    EXPECT_EQ(decoded->height, TileRenderer::kTileSize);
    return std::move(*decoded);
  }

  std::string dir_;
  std::unique_ptr<server::WaymarkServer> server_;
};

// Known positions on known tiles come out in the colour of what is there.
TEST_F(TileEndpoint, LandWaterAndPlacesLandWhereTheyAre) {
  Start();
  struct Case {
    const char* what;
    double lat, lon;
    int z, x, y;
    std::uint32_t colour;
  };
  const Case cases[] = {
      // The tile over the Nile delta.
      {"Western Desert", 27.6, 28.6, 6, 37, 26, TileRenderer::kLandColour},
      {"Qattara Depression", 29.5, 29.2, 6, 37, 26, TileRenderer::kLandColour},
      {"Mediterranean off Alexandria", 31.85, 29.0, 6, 37, 26, TileRenderer::kWaterColour},
      {"Mediterranean off Port Said", 31.75, 32.6, 6, 37, 26, TileRenderer::kWaterColour},
      // Far from any border or name.
      {"mid-Pacific", 0.0, -150.0, 3, 0, 4, TileRenderer::kWaterColour},
      {"Sahara", 23.0, 12.0, 4, 8, 6, TileRenderer::kLandColour},
      // A lake is a hole in the land.
      {"Caspian Sea", 42.0, 50.5, 5, 20, 11, TileRenderer::kWaterColour},
      // Tiles of the whole world at once and of one street.
      {"world: Atlantic", 30.0, -40.0, 0, 0, 0, TileRenderer::kWaterColour},
      {"Cairo street level", 30.0444, 31.2357, 16, 38454, 27029, TileRenderer::kLandColour},
      // A demo place of the server's own database is a dot from the zoom that shows them.
      {"Great Pyramid of Giza", 29.979235, 31.134202, 14, 9608, 6760, TileRenderer::kPlaceDotColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TilePixel p = PixelOf(c.lat, c.lon, c.z, c.x, c.y);
    ASSERT_TRUE(p.x >= 0 && p.x < 256 && p.y >= 0 && p.y < 256) << "not on the tile: " << p.x << "," << p.y;
    const platform::Texture tile = Tile(c.z, c.x, c.y);
    ASSERT_FALSE(tile.empty());
    EXPECT_EQ(ColourAt(tile, p), c.colour) << std::hex << "at " << std::dec << p.x << "," << p.y;
  }
}

TEST_F(TileEndpoint, AddressesOffTheMapAreNotFound) {
  Start();
  const char* paths[] = {
      "/tiles/17/0/0.png",       "/tiles/0/1/0.png",      "/tiles/0/0/1.png",   "/tiles/3/8/0.png",  "/tiles/3/0/8.png",
      "/tiles/-1/0/0.png",       "/tiles/2/1.png",        "/tiles/2/1/1.jpg",   "/tiles/2/1/1",      "/tiles/a/b/c.png",
      "/tiles/99999999/0/0.png", "/tiles/16/65536/0.png", "/tiles/02/1/1x.png", "/tiles/../0/0.png",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto res = Fetch(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
  }
  // The corners of the pyramid exist.
  for (const char* path : {"/tiles/0/0/0.png", "/tiles/16/65535/65535.png", "/tiles/16/0/0.png"}) {
    SCOPED_TRACE(path);
    auto res = Fetch(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

TEST_F(TileEndpoint, WithoutItsBaseMapTheServerSaysSo) {
  Start(dir_ + "/nowhere.bin");
  auto res = Fetch("/tiles/1/0/0.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_NE(res->body.find("The base map is not installed"), std::string::npos) << res->body;
}

// A drawn tile is written under the data folder and served from there once the memory has
// forgotten it: a new server on the same data folder answers with the file's bytes, even
// when the file was changed behind its back.
TEST_F(TileEndpoint, DrawnTilesAreKeptOnDisk) {
  Start();
  const fs::path file = fs::path(dir_) / "data" / "tiles" / "5" / "19" / "13.png";
  auto first = Fetch("/tiles/5/19/13.png");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), first->body.size());
  auto again = Fetch("/tiles/5/19/13.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, first->body);

  server_->Stop();
  const std::string marked = first->body + "kept";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << marked;
  Start();
  auto fromDisk = Fetch("/tiles/5/19/13.png");
  ASSERT_TRUE(fromDisk);
  EXPECT_EQ(fromDisk->body, marked);
}

// A tile that shows the server's places is drawn anew once a place is added on it, though
// the old picture is in both caches; tiles without places keep theirs.
TEST_F(TileEndpoint, APlaceAddedShowsOnTheNextRequest) {
  Start();
  // A quiet corner of the Western Desert at zoom 14, far from the demo places.
  const double lat = 27.0, lon = 28.0;
  const int z = 14, x = 9466, y = 6915;
  const TilePixel at = PixelOf(lat, lon, z, x, y);
  ASSERT_TRUE(at.x >= 0 && at.x < 256 && at.y >= 0 && at.y < 256) << at.x << "," << at.y;
  const platform::Texture before = Tile(z, x, y);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ColourAt(before, at), TileRenderer::kLandColour);
  EXPECT_EQ(ColourAt(Tile(z, x, y), at), TileRenderer::kLandColour) << "served from the cache";

  server::Database db;
  ASSERT_TRUE(db.Open(dir_ + "/waymark.db"));
  server::Statement insert = db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
      " VALUES ('Desert camp', ?1, ?2, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
  insert.Bind(1, lat).Bind(2, lon);
  ASSERT_TRUE(insert.Run()) << insert.Error();

  EXPECT_EQ(ColourAt(Tile(z, x, y), at), TileRenderer::kPlaceDotColour);
}

// Many clients asking at once for tiles that are not drawn yet, several for each: all that
// ask for one tile get the same picture, and different tiles are drawn side by side.
TEST_F(TileEndpoint, ConcurrentRequestsForOneTileAgree) {
  Start();
  constexpr int kClients = 12;
  const char* paths[] = {"/tiles/7/76/52.png", "/tiles/7/77/52.png", "/tiles/9/300/210.png"};
  constexpr int kPaths = 3;
  std::vector<std::string> bodies(kClients);
  std::vector<int> statuses(kClients, 0);
  {
    std::vector<std::jthread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&, i] {
        auto res = Fetch(paths[i % kPaths]);
        if (!res) return;
        statuses[i] = res->status;
        bodies[i] = res->body;
      });
    }
  }
  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE(paths[i % kPaths]);
    EXPECT_EQ(statuses[i], 200);
    EXPECT_FALSE(bodies[i].empty());
    EXPECT_EQ(bodies[i], bodies[i % kPaths]);
  }
  EXPECT_NE(bodies[0], bodies[1]);
}

}  // namespace
