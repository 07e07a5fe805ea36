// GET /tiles/{z}/{x}/{y}.png on a real server over loopback, drawing the base map and the
// gazetteer the build makes: what lands where, which places are drawn, which addresses exist,
// and the caches. Runs on SQLite, and on PostgreSQL under scripts/with-postgres.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "server/core/DemoAccount.h"
#include "server/core/WaymarkServer.h"
#include "server/geo/TileRenderer.h"
#include "server/storage/Database.h"
#include "tests/server/TestStorage.h"
#include "tests/support/DemoServer.h"

namespace {

namespace fs = std::filesystem;
using server::TileRenderer;

constexpr double kPi = 3.14159265358979323846;
// Distinct colours in the street-level view around the demo user: the river's edges and
// banks, the pin's shading and the plate's text give some 950.
constexpr std::size_t kStreetMapColours = 900;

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

// Pixels of a pin's red head in the box a pin standing on `p` takes.
int PinPixels(const platform::Texture& tile, TilePixel p) {
  int red = 0;
  for (int y = std::max(0, p.y - 28); y <= std::min(255, p.y); ++y)
    for (int x = std::max(0, p.x - 10); x <= std::min(255, p.x + 10); ++x) {
      const std::uint32_t c = ColourAt(tile, {x, y});
      red += (c >> 16) > 0x90 && ((c >> 8) & 0xFF) < 0x70 ? 1 : 0;
    }
  return red;
}

class TileEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto prepared = server_.PrepareStorage(); !prepared) GTEST_SKIP() << prepared.error();
    database_ = server_.Database();
  }

  void Start(const std::string& baseMap = WM_BASEMAP_FILE) {
    server::ServerOptions& options = server_.options;
    options.threads = 8;
    options.gazetteerPath = WM_GAZETTEER_INDEX;
    options.baseMapPath = baseMap;
    auto started = server_.Start();
    ASSERT_TRUE(started) << started.error();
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

  // The pixels of zoom-z tiles put side by side: `width` x `height` centred on a position.
  struct Mosaic {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  };
  Mosaic MosaicAround(double lat, double lon, int z, int width, int height) const {
    const double side = 256.0 * std::ldexp(1.0, z);
    const double phi = lat * kPi / 180;
    const double cx = (lon + 180) / 360 * side;
    const double cy = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2 * side;
    const int left = static_cast<int>(std::floor(cx)) - width / 2;
    const int top = static_cast<int>(std::floor(cy)) - height / 2;
    Mosaic mosaic{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int ty = top / 256; ty <= (top + height - 1) / 256; ++ty)
      for (int tx = left / 256; tx <= (left + width - 1) / 256; ++tx) {
        const platform::Texture tile = Tile(z, tx, ty);
        if (tile.empty()) return {};
        for (int y = std::max(top, ty * 256); y < std::min(top + height, (ty + 1) * 256); ++y)
          for (int x = std::max(left, tx * 256); x < std::min(left + width, (tx + 1) * 256); ++x)
            mosaic.rgb[static_cast<std::size_t>(y - top) * width + (x - left)] =
                ColourAt(tile, {x - tx * 256, y - ty * 256});
      }
    return mosaic;
  }

  testsupport::DemoServer server_{"wm-tile-server"};
  std::string dir_ = server_.Folder().string();  // the server's data in dir_/data
  std::string database_;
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
      {"Great Pyramid of Giza", 29.979235, 31.134202, 13, 4804, 3380, TileRenderer::kPlaceDotColour},
      // Lakes of GSHHG's shorelines, and the islands in them.
      {"Lake Victoria", -1.6, 32.6, 7, 75, 64, TileRenderer::kWaterColour},
      {"Ukerewe Island in Lake Victoria", -1.9826, 33.0304, 9, 302, 258, TileRenderer::kLandColour},
      {"Lake Nasser", 22.6, 31.95, 8, 150, 111, TileRenderer::kWaterColour},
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

// A base map that is missing, of another kind or cut short is refused with a reason that
// names the file, so that the tile answers can say why they have no map.
TEST(TileRendererLoad, AnUnusableBaseMapIsRefusedWithItsReason) {
  std::string folder = (fs::temp_directory_path() / "wm-basemap-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    return folder + "/" + name;
  };
  std::ifstream real(WM_BASEMAP_FILE, std::ios::binary);
  std::string head(4096, '\0');
  ASSERT_TRUE(real.read(head.data(), static_cast<std::streamsize>(head.size())));
  struct Case {
    const char* what;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"no file", folder + "/nowhere.bin", "cannot read the base map"},
      {"a picture", write("picture.bin", "\x89PNG\r\n\x1a\n and more"), "cannot read the base map"},
      {"its mark alone", write("mark.bin", head.substr(0, 8)), "cannot read the base map"},
      {"cut after its first shapes", write("cut.bin", head), "is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TileRenderer renderer;
    const auto loaded = renderer.Load(c.path, "");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find(c.reason), std::string::npos) << loaded.error();
    EXPECT_NE(loaded.error().find(c.path), std::string::npos) << loaded.error();
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Where the disk cache holds a tile: the one file of that address under the data folder.
fs::path KeptTile(const fs::path& folder, const std::string& address) {
  fs::path found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (path.size() >= address.size() && path.compare(path.size() - address.size(), address.size(), address) == 0) {
      EXPECT_TRUE(found.empty()) << "kept twice: " << found << " and " << path;
      found = it->path();
    }
  }
  return found;
}

// A drawn tile is written under the data folder and served from there once the memory has
// forgotten it: a new server on the same data folder answers with the file's bytes, even
// when the file was changed behind its back. A server given another base map draws anew.
TEST_F(TileEndpoint, DrawnTilesAreKeptOnDisk) {
  Start();
  auto first = Fetch("/tiles/5/19/13.png");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const fs::path file = KeptTile(fs::path(dir_) / "data" / "tiles", "/5/19/13.png");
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

  // The base map replaced (here by a copy: another file as far as the server can tell).
  server_->Stop();
  const std::string copy = dir_ + "/basemap-copy.bin";
  fs::copy_file(WM_BASEMAP_FILE, copy);
  Start(copy);
  auto redrawn = Fetch("/tiles/5/19/13.png");
  ASSERT_TRUE(redrawn);
  EXPECT_EQ(redrawn->body, first->body);
}

// A tile that shows the server's places is drawn anew once a place is added on it, though
// the old picture is in both caches; tiles without places keep theirs.
TEST_F(TileEndpoint, APlaceAddedShowsOnTheNextRequest) {
  Start();
  // A quiet corner of the Western Desert at zoom 14, far from the demo places.
  const double lat = 26.99, lon = 28.0;
  const int z = 14, x = 9466, y = 6915;
  const TilePixel at = PixelOf(lat, lon, z, x, y);
  ASSERT_TRUE(at.x >= 0 && at.x < 256 && at.y >= 0 && at.y < 256) << at.x << "," << at.y;
  const platform::Texture before = Tile(z, x, y);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(ColourAt(before, at), TileRenderer::kLandColour);
  EXPECT_EQ(ColourAt(Tile(z, x, y), at), TileRenderer::kLandColour) << "served from the cache";

  server::Database db;
  auto opened = db.Open(database_);
  ASSERT_TRUE(opened) << opened.error();
  server::Statement insert = db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
      " VALUES ('Desert camp', ?1, ?2, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
  insert.Bind(1, lat).Bind(2, lon);
  ASSERT_TRUE(insert.Run()) << insert.Error();

  const platform::Texture after = Tile(z, x, y);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(PinPixels(before, at), 0);
  EXPECT_GT(PinPixels(after, at), 40) << "no pin where the place was added";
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

// What the app shows after the demo login: the map around the demo user's position (the
// Egyptian Museum by the Nile in Cairo) at zoom 16 in its 540 x 700 map area. The base map
// has no streets, but it is no blank sheet: the river with its banks, and the museum as a pin
// with its name on a plate.
TEST_F(TileEndpoint, TheStreetMapAroundTheDemoUserShowsTheRiverAndTheMuseum) {
  Start();
  constexpr double kLat = 30.04784, kLon = 31.23369;  // the demo device's fixed position
  const Mosaic map = MosaicAround(kLat, kLon, 16, 540, 700);
  ASSERT_EQ(map.rgb.size(), 540U * 700U);
  const std::set<std::uint32_t> colours(map.rgb.begin(), map.rgb.end());
  EXPECT_GE(colours.size(), kStreetMapColours);
  std::size_t water = 0;
  for (std::uint32_t c : map.rgb) water += c == TileRenderer::kWaterColour ? 1 : 0;
  EXPECT_GT(water, 540U * 20) << "the Nile runs through the view";
  // The museum's name in its solid colour on the plate under the pin, which stands on the
  // museum (a little above the centre: the demo position is a few metres off).
  std::size_t name = 0, pin = 0;
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 540; ++x) {
      const std::uint32_t c = map.At(x, y);
      const bool below = y > 350 && y < 420 && std::abs(x - 270) < 90;
      name += below && c == TileRenderer::kPlaceNameColour ? 1 : 0;
      const bool above = y > 310 && y < 355 && std::abs(x - 270) < 30;
      pin += above && (c >> 16) > 0x90 && ((c >> 8) & 0xFF) < 0x70 ? 1 : 0;
    }
  EXPECT_GT(name, 40U) << "no place name under the museum";
  EXPECT_GT(pin, 40U) << "no pin over the museum";
}

// The whole of Egypt at zoom 4: the sea off the coast, the desert, and the Nile through it.
TEST_F(TileEndpoint, TheCountryViewShowsEgyptsCoastAndTheNile) {
  Start();
  const int z = 4, x = 9, y = 6;
  const platform::Texture tile = Tile(z, x, y);
  ASSERT_FALSE(tile.empty());
  auto at = [&](double lat, double lon) {
    const TilePixel p = PixelOf(lat, lon, z, x, y);
    EXPECT_TRUE(p.x >= 0 && p.x < 256 && p.y >= 0 && p.y < 256) << lat << "," << lon;
    return ColourAt(tile, p);
  };
  EXPECT_EQ(at(32.5, 27.0), TileRenderer::kWaterColour) << "the Mediterranean";
  EXPECT_EQ(at(26.0, 36.0), TileRenderer::kWaterColour) << "the Red Sea";
  EXPECT_EQ(at(24.0, 27.0), TileRenderer::kLandColour) << "the Western Desert";
  // Nearer the water than the land in colour: a river's pixel, though one pixel wide.
  auto bluish = [](std::uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF) && ((c >> 16) & 0xFF) < 0xE0; };
  // Along 27 N from the desert to the Red Sea hills: the Nile near Asyut, one crossing.
  int crossings = 0;
  bool inRiver = false;
  for (double lon = 29.5; lon < 32.5; lon += 0.05) {
    const bool river = bluish(at(27.0, lon));
    crossings += river && !inRiver ? 1 : 0;
    inRiver = river;
  }
  EXPECT_EQ(crossings, 1) << "the Nile crosses 27 N once";
  // Down 29.5 E from the sea onto the land: the coast between 31.5 and 30.5 N.
  EXPECT_TRUE(bluish(at(31.5, 29.5)));
  EXPECT_FALSE(bluish(at(30.5, 29.5)));
}

// Anyone may register a place through google_place.php: such places are not drawn on the
// base map, while one of the server's own is, with its name.
TEST_F(TileEndpoint, OnlyTheServersOwnPlacesAreDrawn) {
  Start();
  // A quiet corner of the Western Desert at zoom 15, far from the demo places and towns.
  const int z = 15, x = 18932, y = 13829;
  const double userLat = 27.007138, userLon = 27.996168;
  const double ownLat = 27.006755, ownLon = 28.000889;
  const TilePixel userAt = PixelOf(userLat, userLon, z, x, y);
  const TilePixel ownAt = PixelOf(ownLat, ownLon, z, x, y);
  ASSERT_TRUE(userAt.x >= 20 && userAt.x < 236 && userAt.y >= 20 && userAt.y < 236) << userAt.x << "," << userAt.y;
  ASSERT_TRUE(ownAt.x >= 20 && ownAt.x < 236 && ownAt.y >= 20 && ownAt.y < 160) << ownAt.x << "," << ownAt.y;

  server::Database db;
  auto opened = db.Open(database_);
  ASSERT_TRUE(opened) << opened.error();
  std::string userId;
  {
    server::Statement st = db.Prepare("SELECT id FROM users WHERE email = ?1");
    st.Bind(1, std::string(server::kDemoEmail));
    ASSERT_TRUE(st.Step());
    userId = st.Text(0);
  }
  httplib::Client client("127.0.0.1", server_->Port());
  client.set_read_timeout(30, 0);
  const httplib::Params form = {{"token", server::kDefaultToken},
                                {"user_id", userId},
                                {"place_name", "My secret spot"},
                                {"lat", std::to_string(userLat)},
                                {"lng", std::to_string(userLon)}};
  auto registered = client.Post("/api/google_place.php", form);
  ASSERT_TRUE(registered);
  ASSERT_NE(registered->body.find("Place registered"), std::string::npos) << registered->body;

  server::Statement insert = db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
      " VALUES ('Desert spring', ?1, ?2, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
  insert.Bind(1, ownLat).Bind(2, ownLon);
  ASSERT_TRUE(insert.Run()) << insert.Error();

  const platform::Texture tile = Tile(z, x, y);
  ASSERT_FALSE(tile.empty());
  std::size_t nearUser = 0, named = 0;
  for (int py = 0; py < 256; ++py)
    for (int px = 0; px < 256; ++px) {
      const std::uint32_t c = ColourAt(tile, {px, py});
      const bool drawn = c != TileRenderer::kLandColour;
      if (std::abs(px - userAt.x) < 20 && std::abs(py - userAt.y) < 30) nearUser += drawn ? 1 : 0;
      named += c == TileRenderer::kPlaceNameColour ? 1 : 0;
    }
  EXPECT_EQ(nearUser, 0U) << "the registered place is drawn";
  EXPECT_GT(PinPixels(tile, ownAt), 40) << "no pin on the server's place";
  EXPECT_GT(named, 30U) << "the server's place has no name";
}

// A name plate that reaches over a tile's edge is drawn by the tiles on both sides, in one
// piece: the rows of pixels on either side of the edge agree.
TEST_F(TileEndpoint, ANameAcrossATileEdgeIsDrawnByBothTiles) {
  Start();
  const int z = 15, x = 18932, y = 13829;
  server::Database db;
  auto opened = db.Open(database_);
  ASSERT_TRUE(opened) << opened.error();
  server::Statement insert = db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
      " VALUES ('Oasis of the Long Name', ?1, ?2, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
  insert.Bind(1, 27.005608).Bind(2, 28.001747);  // 56 pixels from the right edge: its name reaches over
  ASSERT_TRUE(insert.Run()) << insert.Error();

  const platform::Texture left = Tile(z, x, y);
  const platform::Texture right = Tile(z, x + 1, y);
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  // The rows the plate takes at the edge, on each side.
  auto rowsDrawn = [](const platform::Texture& tile, int column) {
    int top = 256, bottom = -1;
    for (int py = 0; py < 256; ++py)
      if (ColourAt(tile, {column, py}) != TileRenderer::kLandColour) {
        top = std::min(top, py);
        bottom = std::max(bottom, py);
      }
    return std::pair{top, bottom};
  };
  const auto [leftTop, leftBottom] = rowsDrawn(left, 255);
  const auto [rightTop, rightBottom] = rowsDrawn(right, 0);
  ASSERT_GT(leftBottom - leftTop, 10) << "the plate is not on the left tile's edge";
  ASSERT_GT(rightBottom - rightTop, 10) << "the plate does not go on into the right tile";
  EXPECT_LE(std::abs(leftTop - rightTop), 1);
  EXPECT_LE(std::abs(leftBottom - rightBottom), 1);
  // Its text too: the name's colour on the right tile, not only the plate's edge.
  int named = 0;
  for (int py = rightTop; py <= rightBottom; ++py)
    for (int px = 0; px < 40; ++px) named += ColourAt(right, {px, py}) == TileRenderer::kPlaceNameColour ? 1 : 0;
  EXPECT_GT(named, 20);
}

}  // namespace
