// waymark-basemap on the real GSHHG files, kept to a few bins around the Nile delta so that
// it runs in a moment: the file it writes is one the renderer reads, with the sea, the land
// and the Nile where they are, and nothing outside the bins it was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/engine/ImageCodec.h"
#include "server/geo/TileRenderer.h"
#include "tests/support/CommandRun.h"

namespace {

namespace fs = std::filesystem;
using server::TileRenderer;

class BaseMapTool : public testsupport::CommandHome {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(WM_GSHHG_DIR) / "binned_GSHHS_f.nc"))
      GTEST_SKIP() << "GSHHG's full-resolution files are not in " << WM_GSHHG_DIR
                   << " (Debian package gmt-gshhg-full, which scripts/setup installs)";
    CommandHome::SetUp();
  }

  // The colour of a position on the tile the renderer draws for it at zoom z.
  static std::uint32_t ColourAt(const TileRenderer& renderer, double lat, double lon, int z) {
    constexpr double kPi = 3.14159265358979323846;
    const double side = std::ldexp(1.0, z);
    const double phi = lat * kPi / 180;
    const double wx = (lon + 180) / 360 * side;
    const double wy = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2 * side;
    const server::TileKey key{z, static_cast<int>(wx), static_cast<int>(wy)};
    const std::string png = renderer.Render(key, {});
    auto tile = platform::DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    if (!tile) {
      ADD_FAILURE() << tile.error();
      return 0;
    }
    const int px = static_cast<int>((wx - key.x) * 256);
    const int py = static_cast<int>((wy - key.y) * 256);
    const std::size_t at = (static_cast<std::size_t>(py) * tile->width + px) * 4;
    return (std::uint32_t{tile->rgba[at]} << 16) | (std::uint32_t{tile->rgba[at + 1]} << 8) | tile->rgba[at + 2];
  }
};

TEST_F(BaseMapTool, ConvertsGshhgIntoAMapTheRendererDraws) {
  const std::string out = home_ + "/basemap.bin";
  const testsupport::CommandRun run =
      Run(WM_BASEMAP_TOOL, {WM_ATLAS_COUNTRIES, WM_GSHHG_DIR, out, "--region", "29,29,33,32"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("lines"), std::string::npos) << run.out;

  TileRenderer renderer;
  const auto loaded = renderer.Load(out, "");
  ASSERT_TRUE(loaded) << loaded.error();
  struct Case {
    const char* what;
    double lat, lon;
    int z;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"Mediterranean off Alexandria", 31.6, 29.8, 9, TileRenderer::kWaterColour},
      {"desert west of the delta", 30.2, 29.9, 9, TileRenderer::kLandColour},
      {"Lake Manzala, behind the coast", 31.25, 32.05, 11, TileRenderer::kWaterColour},
      // Land of the bins left out is not drawn: the sea shows through.
      {"Sahara, outside the region", 23.0, 12.0, 7, TileRenderer::kWaterColour},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t colour = ColourAt(renderer, c.lat, c.lon, c.z);
    EXPECT_EQ(colour, c.colour) << std::hex << colour;
  }
  // The Nile through Cairo: a line of water across the city's zoom-12 tile.
  const std::string png = renderer.Render({12, 2403, 1690}, {});
  auto tile = platform::DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  ASSERT_TRUE(tile) << tile.error();
  std::size_t water = 0;
  for (std::size_t i = 0; i + 3 < tile->rgba.size(); i += 4)
    water += tile->rgba[i] == 0xAA && tile->rgba[i + 1] == 0xD3 && tile->rgba[i + 2] == 0xDF ? 1 : 0;
  EXPECT_GT(water, 256U) << "no river on the tile";
}

TEST_F(BaseMapTool, SaysWhichDataItMisses) {
  const testsupport::CommandRun run = Run(WM_BASEMAP_TOOL, {WM_ATLAS_COUNTRIES, home_, home_ + "/basemap.bin"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("gmt-gshhg-full"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(home_ + "/basemap.bin"));
}

// A countries file that is not the topology it should be stops the build with what is wrong
// and leaves no map behind.
TEST_F(BaseMapTool, RefusesATopologyItCannotRead) {
  const std::string arcs = R"("arcs":[[[0,0],[10,10]]])";
  const std::string transform = R"("transform":{"scale":[0.001,0.001],"translate":[-180,-90]})";
  const std::string countries =
      R"("objects":{"countries":{"geometries":[{"type":"Polygon","arcs":[[0]],"properties":{"name":"A"}}]}})";
  struct Case {
    const char* name;
    std::string topology;
    const char* message;
  };
  const Case cases[] = {
      {"not JSON", "{\"arcs\": [", "is not JSON"},
      {"no transform", "{" + arcs + "," + countries + "}", "transform.scale[0] is no number"},
      {"no arcs", "{" + transform + "," + countries + "}", "arcs is no array"},
      {"a step that is text", "{" + transform + R"(,"arcs":[[["0",0]]],)" + countries + "}", "an arc's step"},
      {"no countries", "{" + transform + "," + arcs + "}", "objects.countries.geometries is no array"},
      {"a ring of an arc past the last",
       "{" + transform + "," + arcs + R"(,"objects":{"countries":{"geometries":[)" +
           R"({"type":"Polygon","arcs":[[5]]}]}}})",
       "waymark-basemap: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = home_ + "/countries.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.topology;
    const testsupport::CommandRun run = Run(WM_BASEMAP_TOOL, {file, WM_GSHHG_DIR, home_ + "/basemap.bin"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home_ + "/basemap.bin"));
  }
}

}  // namespace
