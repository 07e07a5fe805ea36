// The map's location providers on real location sources: the device provider over a fixed
// position and a replayed track, and the provider that follows a scene object.
#include <memory>
#include <vector>

#include "MapTestScene.h"
#include "app/map/PositionWithLocationProvider.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/device/TrackReplaySource.h"
#include "platform/map/DeviceLocationProvider.h"
#include "platform/map/LocationProviderFactory.h"
#include "platform/map/MapComponent.h"
#include "platform/map/TransformLocationProvider.h"

namespace app::test {
namespace {

namespace device = platform::device;
using platform::map::LatLon;
using platform::map::Location;
using platform::map::LocationProviderFactory;

class LocationProvidersTest : public MapTestScene {
 protected:
  // Every record a provider publishes, in order.
  void Record(platform::map::LocationProvider& provider) {
    // The handler writes into this fixture, and the connection is kept in a member so that it
    // outlasts this call. Calling Record again for another provider replaces that connection but
    // leaves the records gathered so far in the list.
    connection = provider.OnLocationUpdated.Connect([this](const Location& l) { published.push_back(l); });
  }
  std::vector<Location> published;
  platform::Event<const Location&>::Connection connection;
};

TEST_F(LocationProvidersTest, DeviceProviderPublishesEachFixOfAReplayedTrackOnce) {
  device::Track track;
  // The positions, altitudes and timestamps differ from point to point, so a fix that is skipped,
  // repeated or out of order shows up in the comparison below. The accuracy is 4 throughout.
  track.points = {{30.0, 31.0, 10, 4, 1000}, {30.001, 31.0, 11, 4, 1001}, {30.002, 31.001, 12, 4, 1002}};
  device::Device::Current().location.SetSource(std::make_unique<device::TrackReplaySource>(track));
  auto* provider = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  // Adding the component is enough for the factory to find it; no Tick has run yet.
  EXPECT_EQ(LocationProviderFactory::DefaultDeviceLocationProvider(), provider);
  Record(*provider);

  // Sixteen Ticks of a quarter second for three points, so most frames bring no new fix. Three
  // records at the end mean that the provider publishes on a new fix and not on every frame.
  Run(4, 0.25);

  ASSERT_EQ(published.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(published[i].LatitudeLongitude, (LatLon{track.points[i].latitude, track.points[i].longitude}));
    EXPECT_TRUE(published[i].IsLocationUpdated);
    EXPECT_DOUBLE_EQ(published[i].Altitude, track.points[i].altitude);
    EXPECT_DOUBLE_EQ(published[i].Accuracy, 4);
    EXPECT_DOUBLE_EQ(published[i].Timestamp, track.points[i].timestamp);
  }
  // The last fix stays readable from the provider after it has been published.
  EXPECT_EQ(provider->CurrentLocation().LatitudeLongitude, (LatLon{30.002, 31.001}));
}

TEST_F(LocationProvidersTest, NothingIsPublishedBeforeTheFirstFix) {
  // Switched off before the provider exists, so its very first start of the service fails. The
  // source below does have a position to give, which leaves the failed start as the only reason
  // for silence.
  device::Device::Current().location.SetEnabledByUser(false);  // the service fails to start
  device::Device::Current().location.SetSource(
      std::make_unique<device::FixedLocationSource>(device::LocationFix{1, 2, 0, 0, 1}));
  auto* provider = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  Record(*provider);
  // Twenty Ticks give the provider many chances to start the service again; the status must still
  // be Failed after them.
  Run(2, 0.1);
  EXPECT_TRUE(published.empty());
  EXPECT_FALSE(provider->HasLocation());
  EXPECT_EQ(device::Device::Current().location.Status(), device::LocationServiceStatus::Failed)
      << "a failed service is not restarted over and over";
}

TEST_F(LocationProvidersTest, DeviceProviderKeepsTheServiceRunningWhenSomeoneStopsIt) {
  device::Device::Current().location.SetSource(
      std::make_unique<device::FixedLocationSource>(device::LocationFix{1, 2, 0, 0, 1}));
  auto* provider = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  Record(*provider);
  // A single Tick both starts the service and publishes the fixed position.
  engine.Tick(0.1);
  ASSERT_EQ(published.size(), 1u);
  device::Device::Current().location.Stop();
  // One Tick is also enough to recover from the Stop. The second record holds the same position
  // and time as the first, so after a restart an unchanged fix is still published.
  engine.Tick(0.1);
  EXPECT_EQ(device::Device::Current().location.Status(), device::LocationServiceStatus::Running);
  EXPECT_EQ(published.size(), 2u) << "the restarted service reports its fix again";
}

// The service is the device's: a provider of a scene built anew (the old one gone) finds it
// with a fixed position, which never sends a second fix, and publishes that position first.
TEST_F(LocationProvidersTest, ALaterProviderPublishesThePositionTheServiceAlreadyHas) {
  device::Device::Current().location.SetSource(
      std::make_unique<device::FixedLocationSource>(device::LocationFix{30.04784, 31.23369, 0, 5, 1}));
  auto* first = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  Record(*first);
  // Twenty Ticks yield one record, since the fixed source sends its fix once. The second provider
  // below therefore can't wait for a new one and has to take what the service already holds.
  Run(2, 0.1);
  ASSERT_EQ(published.size(), 1u);
  engine.Destroy(&first->gameObject());
  // A Tick runs between Destroy and the making of the second provider, so that the old one is gone
  // and does not publish beside it.
  engine.Tick(0.1);

  // Without this the first provider's record would still be in the list and the count below would
  // be 2.
  published.clear();
  auto* second = engine.CreateGameObject("DeviceLocation")->AddComponent<platform::map::DeviceLocationProvider>();
  // Connected before the first Tick, because the position is published in the provider's first
  // update and not again. A handler connected later would miss it.
  Record(*second);
  engine.Tick(0.1);
  ASSERT_EQ(published.size(), 1u) << "in its first update";
  EXPECT_EQ(published[0].LatitudeLongitude, (LatLon{30.04784, 31.23369}));
  EXPECT_TRUE(published[0].IsLocationUpdated);
  Run(2, 0.1);
  EXPECT_EQ(published.size(), 1u) << "and only once";
  EXPECT_EQ(device::Device::Current().location.Status(), device::LocationServiceStatus::Running);
}

class TransformProviderTest : public LocationProvidersTest {
 protected:
  // The map and the target are handed to the provider before any Tick, so its first update already
  // has both. The target is left at the world origin, which is where the map puts its centre; that
  // is why the first record reads 48.8584, 2.2945.
  TransformProviderTest() {
    map = engine.CreateGameObject("Map")->AddComponent<platform::map::MapComponent>();
    map->initialCenter = {48.8584, 2.2945};
    target = engine.CreateGameObject("Walker");
    provider = engine.CreateGameObject("EditorLocation")->AddComponent<platform::map::TransformLocationProvider>();
    provider->_map = map;
    provider->_targetTransform = target;
    Record(*provider);
  }
  platform::map::MapComponent* map = nullptr;
  platform::GameObject* target = nullptr;
  platform::map::TransformLocationProvider* provider = nullptr;
};

TEST_F(TransformProviderTest, PublishesWhereTheTargetStandsAndWhetherItMoved) {
  EXPECT_EQ(LocationProviderFactory::TransformLocationProvider(), provider);
  engine.Tick(0.1);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_NEAR(published[0].LatitudeLongitude.latitude, 48.8584, 1e-6);
  EXPECT_NEAR(published[0].LatitudeLongitude.longitude, 2.2945, 1e-6);
  // The first record counts as an update although the target has not moved: there was no earlier
  // position to compare with.
  EXPECT_TRUE(published[0].IsLocationUpdated);

  // Unlike the device provider, this one publishes on every frame, moved or not. Listeners have to
  // look at IsLocationUpdated to tell the two apart.
  engine.Tick(0.1);
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FALSE(published[1].IsLocationUpdated) << "standing still";

  const LatLon north{48.8594, 2.2945};
  // The map turns the coordinates into a world position and the provider turns that back into
  // coordinates, so this checks the round trip. The results are compared within 1e-6 degrees, a
  // thousandth of the 0.001 degree step north.
  target->transform().localPosition = map->GeoToWorldPosition(north);
  engine.Tick(0.1);
  ASSERT_EQ(published.size(), 3u);
  EXPECT_TRUE(published[2].IsLocationUpdated);
  EXPECT_NEAR(published[2].LatitudeLongitude.latitude, north.latitude, 1e-6);
  EXPECT_NEAR(published[2].LatitudeLongitude.longitude, north.longitude, 1e-6);
}

TEST_F(TransformProviderTest, MarkerUsesItWhenAskedForTheSceneObjectProvider) {
  // Puts a UIManager into the engine before the marker runs, so that UIManager::Instance() has one
  // to find.
  Shell();
  auto* marker = engine.CreateGameObject("UserMarker")->AddComponent<PositionWithLocationProvider>();
  marker->_map = map;
  // Set before the first Tick, so that the marker picks the provider following the scene object
  // and not the device's.
  marker->_useSceneObjectLocationProvider = true;
  engine.Tick(0.1);
  target->transform().localPosition = map->GeoToWorldPosition({48.8604, 2.2945});
  engine.Tick(0.1);
  EXPECT_EQ(marker->LocationProvider(), provider);
  // Latitude, then longitude, each with five decimals and padded with zeros: 48.8604 becomes
  // 48.86040.
  EXPECT_EQ(marker->PlayerLocation, "48.86040,2.29450");
  // Exact equality works because the expected value starts from the marker's own location.
  // Starting from the literal 48.8604 would bring in the small error of the round trip through
  // world coordinates.
  EXPECT_EQ(marker->_targetPosition, map->GeoToWorldPosition(marker->_currentlocation.LatitudeLongitude));
}

}  // namespace
}  // namespace app::test
