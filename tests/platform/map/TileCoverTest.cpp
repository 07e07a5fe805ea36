/*
 * Checks which tiles TilesFor picks for a viewport and where it places them, then how AncestorTile
 * climbs to coarser zooms. Each test builds a MapView from a centre and a zoom, passes it on with
 * a size in pixels, and reads back tile ids with their left, top and size. Positions count in
 * viewport pixels from the top left corner, with y growing downward. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/map/TileCover.h"

namespace platform::map {
namespace {

// Matches on the id alone, wherever the tile is placed, so one of several repeated copies is
// enough.
bool Covers(const std::vector<TilePlacement>& tiles, TileId id) {
  return std::any_of(tiles.begin(), tiles.end(), [&](const TilePlacement& t) { return t.id == id; });
}

TEST(TileCoverTest, ZoomZeroViewportOfOneTileNeedsTheWorldTile) {
  const MapView view({0, 0}, 0.0);
  // At zoom 0 the world is exactly 256 px wide, so the neighbouring copies only touch the
  // viewport's edges and must not be listed.
  const auto tiles = TilesFor(view, {256, 256});
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].id, (TileId{0, 0, 0}));
  EXPECT_NEAR(tiles[0].left, 0.0, 1e-9);  // pixels
  EXPECT_NEAR(tiles[0].top, 0.0, 1e-9);
  EXPECT_NEAR(tiles[0].size, 256.0, 1e-9);
}

TEST(TileCoverTest, TilesCoverTheViewportNearestFirst) {
  const MapView view({51.5074, -0.1278}, 10.0);
  const auto tiles = TilesFor(view, {800, 600});
  ASSERT_FALSE(tiles.empty());
  EXPECT_EQ(tiles.front().id, (TileId{10, 511, 340}));  // the tile under the centre
  // The tile under the centre is placed so that the centre pixel lands mid-viewport.
  const PixelPoint c = LatLonToPixel(view.Center(), 10.0);
  // London's pixel x at zoom 10 is about 130978.94, which is 162.94 px into column 511 (130816),
  // so left must be about 237.06 to bring the centre to 400.
  EXPECT_NEAR(tiles.front().left + (c.x - 511 * 256.0), 400.0, 1e-6);  // pixels
  EXPECT_NEAR(tiles.front().top + (c.y - 340 * 256.0), 300.0, 1e-6);
  // Every tile touches the viewport, and together they cover all four corners.
  for (const TilePlacement& t : tiles) {
    EXPECT_LT(t.left, 800.0);
    EXPECT_GT(t.left + t.size, 0.0);
    EXPECT_LT(t.top, 600.0);
    EXPECT_GT(t.top + t.size, 0.0);
  }
  for (double x : {0.5, 799.5}) {
    for (double y : {0.5, 599.5}) {
      // The half-open bounds give a shared edge to one tile only, so a gap between neighbours
      // cannot hide behind a touching edge.
      EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(),
                              [&](const TilePlacement& t) {
                                return x >= t.left && x < t.left + t.size && y >= t.top && y < t.top + t.size;
                              }))
          << x << "," << y;
    }
  }
  for (std::size_t i = 1; i < tiles.size(); ++i) {
    const auto d = [](const TilePlacement& t) {
      return std::hypot(t.left + t.size / 2 - 400, t.top + t.size / 2 - 300);
    };
    // The order goes by the distance from a tile's middle to the viewport's centre; the slack lets
    // equally distant tiles come in either order.
    EXPECT_LE(d(tiles[i - 1]), d(tiles[i]) + 1e-9);
  }
}

TEST(TileCoverTest, AntimeridianWrapsColumnsAndWideViewsRepeatThem) {
  // The world is 1024 px wide at zoom 2, as wide as this view. The slight north latitude puts the
  // centre in row 1 instead of on the edge between rows 1 and 2.
  const MapView view({0.0001, 180.0}, 2.0);
  const auto tiles = TilesFor(view, {1024, 256});
  // The centre sits on the seam: two columns west of it (x = 2, 3) and two east (x = 0, 1).
  EXPECT_TRUE(Covers(tiles, {2, 3, 1}));
  EXPECT_TRUE(Covers(tiles, {2, 0, 1}));
  EXPECT_TRUE(Covers(tiles, {2, 2, 1}));
  EXPECT_TRUE(Covers(tiles, {2, 1, 1}));
  for (const TilePlacement& t : tiles) {
    EXPECT_GE(t.id.x, 0);
    EXPECT_LT(t.id.x, 4);
  }
  // At zoom 0 a 1024-px viewport shows the one world tile five times over (partly).
  const auto repeated = TilesFor(MapView({0, 0}, 0.0), {1024, 256});
  // The view runs from pixel -384 to 640 of a 256 px world, so it meets columns -2 to 2. All five
  // wrap to x = 0, so ids in the result are not unique.
  EXPECT_EQ(repeated.size(), 5u);
  for (const TilePlacement& t : repeated) EXPECT_EQ(t.id, (TileId{0, 0, 0}));
}

TEST(TileCoverTest, RowsBeyondThePolesAreLeftOut) {
  // By the Mercator formula this centre lies about 3 px below the world's top edge, so the view
  // spans roughly -253 to 259: row -1 is dropped and row 1, starting at 256, just enters.
  const MapView view({85.0, 0.0}, 3.0);
  const auto tiles = TilesFor(view, {512, 512});
  ASSERT_FALSE(tiles.empty());
  for (const TilePlacement& t : tiles) {
    EXPECT_GE(t.id.y, 0);
    EXPECT_LE(t.id.y, 1);
  }
}

TEST(TileCoverTest, FractionalAndDeepZoomsScaleTiles) {
  const auto half = TilesFor(MapView({10, 10}, 2.5), {256, 256});
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(half.front().id.z, 3);                               // 2.5 rounds to 3
  EXPECT_NEAR(half.front().size, 256.0 / std::sqrt(2.0), 1e-9);  // pixels
  const auto deep = TilesFor(MapView({10, 10}, 21.0), {256, 256});
  ASSERT_FALSE(deep.empty());
  EXPECT_EQ(deep.front().id.z, 19);  // the server's deepest level, scaled up 4x
  // Size is 256 * 2^(zoom - tile zoom): 2^(21 - 19) = 4 gives 1024 here, and 2^(2.5 - 3) gave
  // about 181 above.
  EXPECT_NEAR(deep.front().size, 1024.0, 1e-9);
  const auto zoom19 = TilesFor(MapView({-33.8688, 151.2093}, 19.0), {256, 256});
  ASSERT_FALSE(zoom19.empty());
  EXPECT_EQ(zoom19.front().id, (TileId{19, 482358, 314621}));
}

TEST(TileCoverTest, EmptyOrAbsurdViewportsNeedNoTiles) {
  const MapView view({0, 0}, 5.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN fails every ordered comparison, so a plain test for width <= 0 would let it through; 1e300
  // is finite but spans far too many tiles to list.
  for (Viewport v : {Viewport{0, 100}, Viewport{100, -1}, Viewport{nan, 100}, Viewport{1e300, 1e300},
                     Viewport{std::numeric_limits<double>::infinity(), 10}}) {
    EXPECT_TRUE(TilesFor(view, v).empty()) << v.width << "x" << v.height;
  }
}

// Each level halves x and y, rounding down: three levels turn 156547 into 19568 and 109445 into
// 13680. Climbing above zoom 0, or a negative count, yields no tile.
TEST(TileCoverTest, AncestorsHoldTheTile) {
  const struct {
    TileId tile;
    int levels;
    std::optional<TileId> want;
  } cases[] = {
      {{18, 156547, 109445}, 0, TileId{18, 156547, 109445}},
      {{18, 156547, 109445}, 1, TileId{17, 78273, 54722}},
      {{18, 156547, 109445}, 3, TileId{15, 19568, 13680}},
      {{2, 3, 1}, 2, TileId{0, 0, 0}},
      {{2, 3, 1}, 3, std::nullopt},
      {{2, 3, 1}, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    EXPECT_EQ(AncestorTile(c.tile, c.levels), c.want);
  }
  // Every position of a tile lies in its ancestor.
  const LatLon here{30.0444, 31.2357};
  const auto deep = LatLonToTile(here, 18);
  ASSERT_TRUE(deep);
  EXPECT_EQ(AncestorTile(*deep, 2), LatLonToTile(here, 16));
}

}  // namespace
}  // namespace platform::map
