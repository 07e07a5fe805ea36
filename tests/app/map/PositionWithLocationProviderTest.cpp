// The user's marker: the texts and shared values it publishes, when its target moves, how it
// glides, and centring the map on the user.
#include <memory>
#include <string>

#include "MapTestScene.h"
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/ZoomInZoomOut.h"
#include "app/search/CatagoriesManager.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/Camera.h"
#include "platform/map/CameraView.h"
#include "platform/map/DeviceLocationProvider.h"
#include "platform/map/MapComponent.h"

namespace app::test {
namespace {

using platform::Vec3;
using platform::map::LatLon;
using platform::map::Location;
using platform::map::MapComponent;

// A negative latitude and a longitude above 90, so that a lost sign or swapped values would show
// in the published text.
const LatLon kSydney{-33.8688, 151.2093};

// Builds a record with just the position and the flag that says whether it is new; the remaining
// fields keep their defaults.
Location At(LatLon where, bool updated) {
  Location l;
  l.LatitudeLongitude = where;
  l.IsLocationUpdated = updated;
  return l;
}

// Fixture with a map, the user's marker and the search controller, the last two sharing the one
// map. Tests hand the marker a location, through a provider or by calling its handler directly,
// and let the engine tick so that the marker moves. They then compare its place in the world with
// its place on the ground. The engine creates the objects; the fixture just points to them.
class PositionWithLocationProviderTest : public MapTestScene {
 protected:
  PositionWithLocationProviderTest() {
    Shell();
    mapObject = engine.CreateGameObject("Map");
    map = mapObject->AddComponent<MapComponent>();
    // Set before the first tick, because the map takes it up when it starts. Points east of Sydney
    // then get a positive x.
    map->initialCenter = kSydney;
    marker = engine.CreateGameObject("UserMarker")->AddComponent<PositionWithLocationProvider>();
    marker->_map = map;
    // As on the map screen: the search controller owns the map's moves.
    search = engine.CreateGameObject("Search")->AddComponent<CatagoriesManager>();
    search->_map = map;
  }
  platform::GameObject* mapObject = nullptr;
  MapComponent* map = nullptr;
  CatagoriesManager* search = nullptr;
  PositionWithLocationProvider* marker = nullptr;
};

TEST_F(PositionWithLocationProviderTest, DeviceFixIsPublishedAsTextAndInTheShell) {
  platform::device::Device::Current().location.SetSource(std::make_unique<platform::device::FixedLocationSource>(
      platform::device::LocationFix{kSydney.latitude, kSydney.longitude, 20, 5, 1.7e9}));
  // Added after the marker, which finds it during the first tick; until then the published text is
  // empty, as the next line checks.
  engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  EXPECT_TRUE(marker->PlayerLocation.empty());
  engine.Tick(0.1);
  // Latitude first, five decimals each and no space after the comma.
  EXPECT_EQ(marker->PlayerLocation, "-33.86880,151.20930");
  EXPECT_EQ(marker->_currentlocation.LatitudeLongitude, kSydney);
  EXPECT_DOUBLE_EQ(marker->_currentlocation.Altitude, 20);
  EXPECT_DOUBLE_EQ(UIManager::Instance()._latlong.latitude, kSydney.latitude);
  EXPECT_DOUBLE_EQ(UIManager::Instance()._latlong.longitude, kSydney.longitude);
}

TEST_F(PositionWithLocationProviderTest, TargetMovesOnlyAfterTheMapInitialisedAndOnlyForNewPositions) {
  // An inactive object is not started, so the marker gets its first frame while the map is not yet
  // ready.
  mapObject->SetActive(false);  // the map has not started yet
  engine.Tick(0.1);
  marker->LocationProvider_OnLocationUpdated(At(kSydney, true));
  EXPECT_FALSE(marker->_isInitialized);
  EXPECT_EQ(marker->_targetPosition, Vec3{}) << "before the map is ready only the texts change";
  EXPECT_EQ(marker->PlayerLocation, "-33.86880,151.20930");

  mapObject->SetActive(true);
  engine.Tick(0.1);
  ASSERT_TRUE(marker->_isInitialized);
  const LatLon east{-33.8688, 151.2193};
  // The text follows even a record that is not marked as new, while the target stays at the
  // origin.
  marker->LocationProvider_OnLocationUpdated(At(east, false));
  EXPECT_EQ(marker->_targetPosition, Vec3{}) << "a record without a new position leaves the target";
  EXPECT_EQ(marker->PlayerLocation, "-33.86880,151.21930");

  marker->LocationProvider_OnLocationUpdated(At(east, true));
  // Uses the map's own conversion, so the check holds for whatever scale the map has.
  const Vec3 want = map->GeoToWorldPosition(east, true);
  EXPECT_EQ(marker->_targetPosition, want);
  EXPECT_GT(want.x, 0) << "east of the centre";
}

TEST_F(PositionWithLocationProviderTest, AMapThatStartedFirstStillCountsAsInitialised) {
  // The map starts in the same frame before the marker, so its notice has gone by then.
  engine.Tick(0.1);
  EXPECT_TRUE(map->IsInitialized());
  // A marker that only listened for the notice would stay uninitialised, and its target would then
  // never move.
  EXPECT_TRUE(marker->_isInitialized);
}

TEST_F(PositionWithLocationProviderTest, MarkerClosesAFixedFractionOfTheGapEachFrame) {
  marker->_positionFollowFactor = 2;
  // Lets the marker start while its target is still the origin; the target is then set by hand,
  // past the location handling.
  engine.Tick(0.1);
  marker->_targetPosition = {100, 0, -50};
  engine.Tick(0.1);  // 0.1 s x 2 = a fifth of the way
  Vec3 p = marker->transform().localPosition;
  EXPECT_NEAR(p.x, 20, 1e-4);
  EXPECT_NEAR(p.z, -10, 1e-4);
  // From 20 the gap is 80, and a fifth of that is 16, which gives 36.
  engine.Tick(0.1);
  p = marker->transform().localPosition;
  EXPECT_NEAR(p.x, 36, 1e-4) << "no snapping: a fifth of what was left";
  // 0.1 s x 100 would be ten times the gap. The share is capped at the whole gap, so the marker
  // lands exactly on its target and can be compared without a tolerance.
  marker->_positionFollowFactor = 100;  // a factor beyond one frame does not overshoot
  engine.Tick(0.1);
  EXPECT_EQ(marker->transform().localPosition, (Vec3{100, 0, -50}));
}

TEST_F(PositionWithLocationProviderTest, CentreOnMeRedrawsTheSearchControllersMapOnTheUserAtZoom16) {
  // The marker's own map reference only places the marker; the move is the search's, so it
  // happens whether or not the marker knows the map.
  for (const bool markerKnowsTheMap : {true, false}) {
    SCOPED_TRACE(markerKnowsTheMap);
    marker->_map = markerKnowsTheMap ? map : nullptr;
    engine.Tick(0.1);
    // Puts the map back to another place and zoom, so that the second round cannot pass on what
    // the first one left behind.
    map->UpdateMap(kSydney, 12);
    const LatLon user{-33.87, 151.21};
    marker->LocationProvider_OnLocationUpdated(At(user, true));
    // No tick follows before the checks: the map is redrawn within the click itself.
    marker->OnMapClick();
    EXPECT_EQ(map->CenterLatitudeLongitude(), user);
    EXPECT_DOUBLE_EQ(map->Zoom(), 16);
  }
}

TEST_F(PositionWithLocationProviderTest, CentreOnMeBringsTheMapsCameraBackOnTheUserAtStreetLevel) {
  // Must match the size passed to ViewThroughCamera below, or the view worked out there would not
  // be the one the camera placed itself for.
  platform::Input::SetScreenSize(540, 960);
  platform::GameObject* eye = engine.CreateGameObject("MapCamera");
  eye->transform().localEulerAngles = {60, 0, 0};
  auto* camera = eye->AddComponent<platform::Camera>();
  eye->AddComponent<ZoomInZoomOut>()->_map = map;
  const LatLon user{-33.87, 151.21};
  engine.Tick(0.1);
  marker->LocationProvider_OnLocationUpdated(At(user, true));
  // Panned and zoomed away, then the map moved to a search result far off.
  eye->transform().SetPosition(eye->transform().position() + Vec3{900, 150, -400});
  map->UpdateMap({25.6872, 32.6396}, 14);
  engine.Tick(0.1);
  marker->OnMapClick();
  // The click redraws the map, and the camera goes back over its centre in the frame after that.
  engine.Tick(0.1);
  const platform::map::MapView seen = platform::map::ViewThroughCamera(*map, *camera, {540, 960});
  EXPECT_NEAR(seen.Center().latitude, user.latitude, 1e-6);
  EXPECT_NEAR(seen.Center().longitude, user.longitude, 1e-6);
  EXPECT_NEAR(seen.Zoom(), PositionWithLocationProvider::kCentreOnMeZoom, 1e-4);
}

TEST_F(PositionWithLocationProviderTest, TheMarkerKeepsItsGroundWhenTheMapIsRedrawnElsewhere) {
  const LatLon user{-33.87, 151.21};
  engine.Tick(0.1);
  marker->LocationProvider_OnLocationUpdated(At(user, true));
  // High enough for the marker to arrive in a single 0.1-second frame, so the ground below it is
  // the user's position from here on.
  marker->_positionFollowFactor = 100;
  engine.Tick(0.1);
  // Converts with the map as it is now. After a redraw the same world position means another
  // place, so an unchanged result shows that the marker was moved along with the map.
  const auto ground = [&] { return map->WorldToGeoPosition(marker->transform().position()); };
  EXPECT_NEAR(ground().latitude, user.latitude, 1e-7);
  struct Case {
    const char* what;
    LatLon centre;
    double zoom;
  };
  // Both cases change centre and zoom together, so neither a shift nor a rescaling can be left out
  // unnoticed.
  const Case cases[] = {{"far away", {25.6872, 32.6396}, 14}, {"nearby, zoomed out", {-33.8, 151.3}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    map->UpdateMap(c.centre, c.zoom);
    engine.Tick(0.1);
    EXPECT_NEAR(ground().latitude, user.latitude, 1e-6);
    EXPECT_NEAR(ground().longitude, user.longitude, 1e-6);
  }
  // Half-way through a glide the marker stays where it was on the ground, and goes on from there.
  marker->_positionFollowFactor = 5;
  const LatLon next{-33.86, 151.22};
  marker->LocationProvider_OnLocationUpdated(At(next, true));
  engine.Tick(0.1);
  const LatLon midway = ground();
  // Half of the 0.01 degrees between the two places is about 0.005, well above this margin, so the
  // marker has clearly left its start.
  EXPECT_GT(midway.latitude, user.latitude + 1e-4);
  map->UpdateMap({-33.5, 151.0}, 12);
  // A frame so short that the glide makes no visible progress, while the marker can still react to
  // the redraw. A normal frame would mix the two movements.
  engine.Tick(1e-9);
  EXPECT_NEAR(ground().latitude, midway.latitude, 1e-6);
  EXPECT_NEAR(ground().longitude, midway.longitude, 1e-6);
  // Halving the gap forty times leaves about a millionth of a millionth of it.
  for (int i = 0; i < 40; ++i) engine.Tick(0.1);
  EXPECT_NEAR(ground().latitude, next.latitude, 1e-6);
}

TEST_F(PositionWithLocationProviderTest, CentreOnMeBeforeAnyUpdateCentresOnZeroZero) {
  engine.Tick(0.1);
  // With no record received, the stored position is still the default of zero, and the click uses
  // it as it stands.
  marker->OnMapClick();
  EXPECT_EQ(map->CenterLatitudeLongitude(), (LatLon{0, 0}));
  EXPECT_DOUBLE_EQ(map->Zoom(), 16);
}

TEST_F(PositionWithLocationProviderTest, DestroyedMarkerLeavesTheProvider) {
  platform::device::Device::Current().location.SetSource(
      std::make_unique<platform::device::FixedLocationSource>(platform::device::LocationFix{1, 2, 0, 0, 1}));
  auto* provider = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  engine.Tick(0.1);
  // The marker has subscribed during the tick; without this check the zero at the end would prove
  // nothing.
  EXPECT_EQ(provider->OnLocationUpdated.ListenerCount(), 1u);
  engine.Destroy(&marker->gameObject());
  // The count is read one frame after the request to destroy the marker.
  engine.Tick(0.1);
  EXPECT_EQ(provider->OnLocationUpdated.ListenerCount(), 0u);
}

TEST_F(PositionWithLocationProviderTest, ReplacingTheProviderMovesTheSubscription) {
  auto* first = engine.CreateGameObject("First")->AddComponent<platform::map::DeviceLocationProvider>();
  engine.Tick(0.1);
  EXPECT_EQ(marker->LocationProvider(), first);
  auto* second = engine.CreateGameObject("Second")->AddComponent<platform::map::DeviceLocationProvider>();
  // The overload with an argument replaces the provider that the marker found for itself. The old
  // subscription ends and the new one begins within this call, with no tick in between; a leftover
  // one would let two providers feed the same marker.
  marker->LocationProvider(second);
  EXPECT_EQ(first->OnLocationUpdated.ListenerCount(), 0u);
  EXPECT_EQ(second->OnLocationUpdated.ListenerCount(), 1u);
  EXPECT_EQ(marker->LocationProvider(), second);
}

}  // namespace
}  // namespace app::test
