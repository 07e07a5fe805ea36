#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/map/MapView.h"

namespace platform::map {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MapViewTest, CentreIsTheOriginAndAxesPointEastAndNorth) {
  const MapView view({-33.8688, 151.2093}, 16.0);
  const WorldPosition c = view.GeoToWorldPosition({-33.8688, 151.2093});
  EXPECT_NEAR(c.x, 0.0, 1e-9);  // world units
  EXPECT_NEAR(c.z, 0.0, 1e-9);
  EXPECT_EQ(c.y, 0.0);  // flat map: terrain height 0
  const WorldPosition ne = view.GeoToWorldPosition({-33.8680, 151.2100});
  EXPECT_GT(ne.x, 0.0);
  EXPECT_GT(ne.z, 0.0);
  const WorldPosition sw = view.GeoToWorldPosition({-33.8700, 151.2080});
  EXPECT_LT(sw.x, 0.0);
  EXPECT_LT(sw.z, 0.0);
}

TEST(MapViewTest, OneTileSpansTheTileWorldSizeAndZoomScales) {
  struct Case {
    double zoom;
    double tileWorldSize;
  };
  for (const Case c : {Case{0, 100}, Case{10, 100}, Case{16, 100}, Case{16.5, 100}, Case{19, 40}}) {
    SCOPED_TRACE(c.zoom);
    const MapView view({0, 0}, c.zoom, c.tileWorldSize);
    // A quarter tile east of the centre (at zoom 0 a whole tile is the whole world).
    const LatLon east = MetersToLatLon({TileSpanMeters(c.zoom) / 4, 0});
    EXPECT_NEAR(view.GeoToWorldPosition(east).x, c.tileWorldSize / 4, 1e-6);  // world units
    const LatLon north = MetersToLatLon({0, TileSpanMeters(c.zoom) / 4});
    EXPECT_NEAR(view.GeoToWorldPosition(north).z, c.tileWorldSize / 4, 1e-6);
  }
  // Zooming in one level doubles every distance from the centre.
  MapView view({51.5074, -0.1278}, 12.0);
  const WorldPosition before = view.GeoToWorldPosition({51.52, -0.10});
  ASSERT_TRUE(view.SetCenterAndZoom({51.5074, -0.1278}, 13.0));
  const WorldPosition after = view.GeoToWorldPosition({51.52, -0.10});
  EXPECT_NEAR(after.x, 2 * before.x, 1e-9);  // world units
  EXPECT_NEAR(after.z, 2 * before.z, 1e-9);
}

TEST(MapViewTest, WorldToGeoInvertsGeoToWorld) {
  const MapView view({30.0444, 31.2357}, 14.25);
  for (LatLon p : {LatLon{30.05, 31.24}, LatLon{29.9, 31.0}, LatLon{30.0444, 31.2357}}) {
    const LatLon back = view.WorldToGeoPosition(view.GeoToWorldPosition(p));
    EXPECT_NEAR(back.latitude, p.latitude, 1e-10);  // degrees
    EXPECT_NEAR(back.longitude, p.longitude, 1e-10);
  }
}

TEST(MapViewTest, AcrossTheAntimeridianTheNearestCopyIsUsed) {
  const MapView view({0.0, 179.9}, 10.0);
  const WorldPosition east = view.GeoToWorldPosition({0.0, -179.9});  // 0.2 deg east
  const WorldPosition west = view.GeoToWorldPosition({0.0, 179.7});   // 0.2 deg west
  EXPECT_GT(east.x, 0.0);
  EXPECT_NEAR(east.x, -west.x, 1e-6);  // world units
  // Back to degrees, wrapped into [-180, 180).
  const LatLon back = view.WorldToGeoPosition(east);
  EXPECT_NEAR(back.longitude, -179.9, 1e-9);  // degrees
  // A centre given as 180 is the same map as -180.
  const MapView a({10, 180.0}, 5);
  const MapView b({10, -180.0}, 5);
  EXPECT_EQ(a.Center(), b.Center());
}

TEST(MapViewTest, SetCenterAndZoomClampsAndRefusesNonFinite) {
  MapView view({22.3, 70.78}, 14.0);
  const std::uint64_t revision = view.Revision();
  EXPECT_FALSE(view.SetCenterAndZoom({kNaN, 1}, 10));
  EXPECT_FALSE(view.SetCenterAndZoom({1, 1}, kNaN));
  EXPECT_FALSE(view.SetCenterAndZoom({1, std::numeric_limits<double>::infinity()}, 10));
  EXPECT_EQ(view.Center(), (LatLon{22.3, 70.78}));
  EXPECT_EQ(view.Zoom(), 14.0);
  EXPECT_EQ(view.Revision(), revision);  // nothing to redraw

  ASSERT_TRUE(view.SetCenterAndZoom({89.0, 190.0}, 40.0));
  EXPECT_EQ(view.Center().latitude, kMaxLatitude);
  EXPECT_NEAR(view.Center().longitude, -170.0, 1e-9);  // degrees
  EXPECT_EQ(view.Zoom(), MapView::kMaxZoom);
  EXPECT_GT(view.Revision(), revision);
  ASSERT_TRUE(view.SetCenterAndZoom({0, 0}, -3.0));
  EXPECT_EQ(view.Zoom(), MapView::kMinZoom);

  const WorldPosition nan = view.GeoToWorldPosition({kNaN, 0});
  EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.z));
  EXPECT_FALSE(view.SetTileWorldSize(0.0));
  EXPECT_FALSE(view.SetTileWorldSize(kNaN));
  EXPECT_EQ(view.TileWorldSize(), MapView::kDefaultTileWorldSize);
}

TEST(MapViewTest, DefaultViewBeforeAnyPositionIsNullIslandAtZoomSixteen) {
  const MapView view;
  EXPECT_EQ(view.Center(), (LatLon{0, 0}));
  EXPECT_EQ(view.Zoom(), 16.0);
  // A view built from nonsense falls back to the same defined state.
  const MapView bad({kNaN, kNaN}, kNaN, -1.0);
  EXPECT_EQ(bad.Center(), (LatLon{0, 0}));
  EXPECT_EQ(bad.Zoom(), 0.0);
  EXPECT_EQ(bad.TileWorldSize(), MapView::kDefaultTileWorldSize);
}

}  // namespace
}  // namespace platform::map
