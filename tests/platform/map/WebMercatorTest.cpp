#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/map/WebMercator.h"

namespace platform::map {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Reference meters computed once with PROJ 9.1.1:
//   cs2cs -d 6 EPSG:4326 EPSG:3857   (input "latitude longitude")
struct ProjCase {
  const char* name;
  double latitude;
  double longitude;
  double x;
  double y;
};
constexpr ProjCase kProjCases[] = {
    {"null island", 0.0, 0.0, 0.0, 0.0},
    {"Sydney", -33.8688, 151.2093, 16832542.279207, -4011198.647308},
    {"London", 51.5074, -0.1278, -14226.630923, 6711542.475588},
    {"Cairo", 30.0444, 31.2357, 3477142.218571, 3509258.327182},
    {"Rajkot", 22.3, 70.78, 7879193.558348, 2547582.133414},
    {"New York", 40.7128, -74.0060, -8238310.235647, 4970071.579142},
    {"north edge", 85.0511287798, 0.0, 0.0, 20037508.342781},
    {"south-west corner", -85.0511287798, -179.9999, -20037497.210840, -20037508.342781},
    {"east of the antimeridian", 0.000001, 179.999999, 20037508.231470, 0.111319},
    {"southern ocean", -70.5, -120.25, -13386168.767891, -11233438.679853},
};

TEST(WebMercatorTest, MetersMatchProjWithinAMillimetre) {
  for (const ProjCase& c : kProjCases) {
    SCOPED_TRACE(c.name);
    const MercatorMeters m = LatLonToMeters({c.latitude, c.longitude});
    // PROJ printed 6 decimals; our spherical formula is the same one, so 1 mm is generous.
    EXPECT_NEAR(m.x, c.x, 1e-3);
    EXPECT_NEAR(m.y, c.y, 1e-3);
  }
}

TEST(WebMercatorTest, InverseMatchesProjWithinNanodegrees) {
  // cs2cs -d 10 EPSG:3857 EPSG:4326
  struct InverseCase {
    double x, y, latitude, longitude;
  };
  constexpr InverseCase kCases[] = {
      {-13358338.8952, 4865942.2795, 40.0, -120.0000000001},
      {16832326.5, -4011301.3, -33.8695656681, 151.2073616224},
  };
  for (const InverseCase& c : kCases) {
    const LatLon p = MetersToLatLon({c.x, c.y});
    EXPECT_NEAR(p.latitude, c.latitude, 1e-9);  // degrees; PROJ printed 10 decimals
    EXPECT_NEAR(p.longitude, c.longitude, 1e-9);
  }
}

// Slippy-map tile numbers; London z10 = 511/340 is the number the tile servers publish, the
// rest follow from the PROJ meters above: x = floor((X + H) / 2H * 2^z), y = floor((H - Y) / 2H * 2^z).
struct TileCase {
  const char* name;
  double latitude;
  double longitude;
  int z;
  int x;
  int y;
};
constexpr TileCase kTileCases[] = {
    {"Sydney", -33.8688, 151.2093, 0, 0, 0},
    {"Sydney", -33.8688, 151.2093, 1, 1, 1},
    {"Sydney", -33.8688, 151.2093, 10, 942, 614},
    {"Sydney", -33.8688, 151.2093, 16, 60294, 39327},
    {"Sydney", -33.8688, 151.2093, 19, 482358, 314621},
    {"London", 51.5074, -0.1278, 1, 0, 0},
    {"London", 51.5074, -0.1278, 10, 511, 340},
    {"London", 51.5074, -0.1278, 16, 32744, 21792},
    {"London", 51.5074, -0.1278, 19, 261957, 174339},
    {"Cairo", 30.0444, 31.2357, 10, 600, 422},
    {"Cairo", 30.0444, 31.2357, 19, 307634, 216233},
    {"Rajkot", 22.3, 70.78, 16, 45653, 28601},
    {"New York", 40.7128, -74.0060, 19, 154364, 197122},
};

TEST(WebMercatorTest, TileNumbersOfKnownPlaces) {
  for (const TileCase& c : kTileCases) {
    SCOPED_TRACE(::testing::Message() << c.name << " z" << c.z);
    const auto tile = LatLonToTile({c.latitude, c.longitude}, c.z);
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(*tile, (TileId{c.z, c.x, c.y}));  // exact
  }
}

TEST(WebMercatorTest, GlobalPixelsOfKnownPlaces) {
  // From the PROJ meters: px = (X + H) / 2H * 256 * 2^z.
  struct PixelCase {
    double latitude, longitude, zoom, px, py;
  };
  constexpr PixelCase kCases[] = {
      {-33.8688, 151.2093, 0, 235.527, 153.624},
      {-33.8688, 151.2093, 19, 123483777.051, 80543018.581},
      {51.5074, -0.1278, 10, 130978.939, 87169.571},
      {40.7128, -74.0060, 16, 4939678.424, 6307911.064},
  };
  for (const PixelCase& c : kCases) {
    const PixelPoint p = LatLonToPixel({c.latitude, c.longitude}, c.zoom);
    EXPECT_NEAR(p.x, c.px, 2e-3);  // pixels; the references carry 3 decimals
    EXPECT_NEAR(p.y, c.py, 2e-3);
    const LatLon back = PixelToLatLon(p, c.zoom);
    EXPECT_NEAR(back.latitude, c.latitude, 1e-9);  // degrees
    EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
  }
}

TEST(WebMercatorTest, RoundTripOverTheWholeWorld) {
  for (double lat = -85.0; lat <= 85.0; lat += 2.5) {
    for (double lon = -180.0; lon < 180.0; lon += 7.5) {
      const LatLon back = MetersToLatLon(LatLonToMeters({lat, lon}));
      ASSERT_NEAR(back.latitude, lat, 1e-9) << lat << "," << lon;  // degrees
      ASSERT_NEAR(back.longitude, lon, 1e-9) << lat << "," << lon;
    }
  }
}

TEST(WebMercatorTest, PolesClampToTheSquareWorld) {
  for (double lat : {85.06, 89.9, 90.0, 1000.0}) {
    EXPECT_EQ(ClampLatitude(lat), kMaxLatitude);
    EXPECT_EQ(ClampLatitude(-lat), -kMaxLatitude);
    // 1 mm below the square's edge at most, because tan/asinh round.
    EXPECT_NEAR(LatLonToMeters({lat, 0}).y, kHalfWorldMeters, 1e-3);
    EXPECT_NEAR(LatLonToMeters({-lat, 0}).y, -kHalfWorldMeters, 1e-3);
  }
  EXPECT_NEAR(kMaxLatitude, 85.05112878, 1e-8);
  // The north edge is the top row, the south edge the bottom row, never one past it.
  EXPECT_EQ(LatLonToTile({90.0, 0.0}, 3), (TileId{3, 4, 0}));
  EXPECT_EQ(LatLonToTile({-90.0, 0.0}, 3), (TileId{3, 4, 7}));
  EXPECT_EQ(LatLonToTile({-90.0, 179.0}, 19), (TileId{19, 522831, 524287}));
  EXPECT_EQ(LatLonToTile({-90.0, 179.9999999}, 19), (TileId{19, 524287, 524287}));
  // Meters past the edge come back as the edge latitude.
  EXPECT_NEAR(MetersToLatLon({0, 3 * kHalfWorldMeters}).latitude, kMaxLatitude, 1e-12);
}

TEST(WebMercatorTest, AntimeridianWrapsLongitude) {
  struct WrapCase {
    double in, out;
  };
  constexpr WrapCase kCases[] = {
      {180.0, -180.0}, {-180.0, -180.0}, {179.999999, 179.999999}, {181.0, -179.0}, {-181.0, 179.0},
      {540.0, -180.0}, {360.0, 0.0},     {-720.5, -0.5},           {-0.0, -0.0},
  };
  for (const WrapCase& c : kCases) {
    EXPECT_NEAR(WrapLongitude(c.in), c.out, 1e-9) << c.in;  // degrees
  }
  EXPECT_EQ(LatLonToMeters({0, 180.0}).x, -kHalfWorldMeters);
  EXPECT_EQ(LatLonToTile({0, 180.0}, 2), LatLonToTile({0, -180.0}, 2));
  EXPECT_EQ(LatLonToTile({0.0001, 179.9999}, 2), (TileId{2, 3, 1}));
  EXPECT_EQ(LatLonToTile({-0.0001, -179.9999}, 2), (TileId{2, 0, 2}));
  // Meters past the east edge come back west of the antimeridian.
  EXPECT_NEAR(MetersToLatLon({kHalfWorldMeters + 111319.49079327357, 0}).longitude, -179.0, 1e-9);
  // Tile x beyond the world wraps; a row beyond it is no tile.
  EXPECT_EQ(TileToLatLon({2, 5, 0})->longitude, TileToLatLon({2, 1, 0})->longitude);
  EXPECT_EQ(TileToLatLon({2, -1, 0})->longitude, TileToLatLon({2, 3, 0})->longitude);
  EXPECT_FALSE(TileToLatLon({2, 0, 5}).has_value());
}

TEST(WebMercatorTest, NonFiniteInputGivesNaNAndNoTile) {
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(std::isnan(ClampLatitude(bad)));
    EXPECT_TRUE(std::isnan(WrapLongitude(bad)));
    for (LatLon p : {LatLon{bad, 10.0}, LatLon{10.0, bad}}) {
      const MercatorMeters m = LatLonToMeters(p);
      EXPECT_TRUE(std::isnan(m.x) && std::isnan(m.y));
      const PixelPoint px = LatLonToPixel(p, 5);
      EXPECT_TRUE(std::isnan(px.x) && std::isnan(px.y));
      EXPECT_FALSE(LatLonToTile(p, 5).has_value());
    }
    const LatLon back = MetersToLatLon({bad, 0});
    EXPECT_TRUE(std::isnan(back.latitude) && std::isnan(back.longitude));
    EXPECT_TRUE(std::isnan(LatLonToPixel({1, 1}, bad).x));
  }
}

TEST(WebMercatorTest, ZoomZeroAndNineteen) {
  EXPECT_EQ(TilesPerEdge(0), 1);
  EXPECT_EQ(TilesPerEdge(19), 524288);
  EXPECT_EQ(TilesPerEdge(-1), 0);
  EXPECT_EQ(TilesPerEdge(kMaxTileZoom + 1), 0);
  EXPECT_DOUBLE_EQ(TileSpanMeters(0), 2 * kHalfWorldMeters);
  EXPECT_NEAR(TileSpanMeters(19), 76.43702828517625, 1e-9);  // meters: 2H / 2^19
  // Zoom 0: the whole world is tile 0/0/0, 256 px wide, centred on null island.
  for (LatLon p : {LatLon{85, -180}, LatLon{-85, 179.999}, LatLon{0, 0}}) {
    EXPECT_EQ(LatLonToTile(p, 0), (TileId{0, 0, 0}));
  }
  EXPECT_NEAR(LatLonToPixel({0, 0}, 0).x, 128.0, 1e-9);  // pixels
  EXPECT_NEAR(LatLonToPixel({0, 0}, 0).y, 128.0, 1e-9);
  // Zoom 19 keeps sub-pixel precision: 1 px there is about 0.3 m at the equator.
  const PixelPoint a = LatLonToPixel({0, 0}, 19);
  const PixelPoint b = LatLonToPixel({0, 0.3 / 111319.49079327357}, 19);
  EXPECT_NEAR(b.x - a.x, 0.3 / (76.43702828517625 / 256), 1e-4);  // pixels
  const auto nw = TileToLatLon({19, 0, 0});
  ASSERT_TRUE(nw.has_value());
  EXPECT_NEAR(nw->latitude, kMaxLatitude, 1e-12);
  EXPECT_EQ(nw->longitude, -180.0);
  EXPECT_FALSE(LatLonToTile({0, 0}, -1).has_value());
  EXPECT_FALSE(LatLonToTile({0, 0}, kMaxTileZoom + 1).has_value());
}

}  // namespace
}  // namespace platform::map
