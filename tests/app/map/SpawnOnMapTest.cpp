// The marker spawner: labelled markers and pins, clearing by tag, following the map, presets.
#include <string>
#include <vector>

#include "MapTestScene.h"
#include "app/SceneNames.h"
#include "app/map/SpawnOnMap.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/Text.h"

namespace app::test {
namespace {

using platform::GameObject;
using platform::Vec3;
using platform::map::LatLon;

// Checks how the spawner turns coordinates into map markers and keeps them in place. It holds two
// parallel lists, locations and spawned objects, in which the same index means the same marker.
// Adding a mark or pin extends both, a new search empties both, and each frame places the listed
// objects again from their locations. Presets take a separate path: they are read when the spawner
// starts, so they have to be set before the first tick.
const LatLon kCairo{30.0444, 31.2357};

// Markers go under a separate parent object while the spawner itself sits below the map, which
// lets the tests tell the two sets of children apart.
class SpawnOnMapTest : public MapTestScene {
 protected:
  SpawnOnMapTest() {
    mapObject = engine.CreateGameObject("Map");
    map = mapObject->AddComponent<platform::map::MapComponent>();
    map->initialCenter = kCairo;
    parent = engine.CreateGameObject("Markers");
    spawnerObject = engine.CreateGameObject("Spawner", &mapObject->transform());
    spawner = spawnerObject->AddComponent<SpawnOnMap>();
    spawner->_map = map;
    spawner->ParentObj = parent;
    // A marker: tagged root with a label below it.
    spawner->_markerTemplate = [this](platform::Transform* under) {
      // The parent passed in can be null: markers made from presets are created at the top level.
      GameObject* root = engine.CreateGameObject("Marker", under);
      root->SetTag(names::tag::kPlaceMarker);
      engine.CreateGameObject("Label", &root->transform())->AddComponent<platform::ui::Text>();
      return root;
    };
  }
  // Looks at direct children only and skips those already destroyed, which can stay in the
  // hierarchy until the frame ends.
  std::vector<GameObject*> TaggedChildren(GameObject* of) const {
    std::vector<GameObject*> out;
    for (platform::Transform* c : of->transform().children())
      if (c->gameObject().IsAlive() && c->gameObject().CompareTag(names::tag::kPlaceMarker))
        out.push_back(&c->gameObject());
    return out;
  }
  GameObject* Marker(std::size_t i) const { return spawner->_spawnedObjects.at(i).Get(); }

  GameObject* mapObject = nullptr;
  platform::map::MapComponent* map = nullptr;
  GameObject* parent = nullptr;
  GameObject* spawnerObject = nullptr;
  SpawnOnMap* spawner = nullptr;
};

TEST_F(SpawnOnMapTest, LabelledMarkerSitsUnderParentObjWithItsHeaderAndScale) {
  engine.Tick(0.1);
  const LatLon museum{30.0478, 31.2336};
  spawner->SpwanMark(museum, "City Museum", "", "", false);
  const auto children = TaggedChildren(parent);
  ASSERT_EQ(children.size(), 1u);
  GameObject* marker = children[0];
  EXPECT_EQ(marker->transform().Find("Label")->gameObject().GetComponent<platform::ui::Text>()->text, "City Museum");
  // 100 on each axis is the spawner's scale when a test does not change it.
  EXPECT_EQ(marker->transform().localScale, (Vec3{100, 100, 100}));
  EXPECT_EQ(marker->transform().localPosition, map->GeoToWorldPosition(museum, true));
  // The location and the object must both land at index 0, since later repositioning pairs them by
  // index.
  ASSERT_EQ(spawner->_locations.size(), 1u);
  EXPECT_EQ(spawner->_locations[0], museum);
  EXPECT_EQ(Marker(0), marker);
}

TEST_F(SpawnOnMapTest, ClearingRemovesTaggedChildrenOnlyAndTheNextPinIsIndexZero) {
  engine.Tick(0.1);
  spawner->SpwanMark(kCairo, "A", "", "", false);
  spawner->SpwanPin({30.05, 31.24});
  // Weak: the cleared ones are freed at the end of the frame.
  platform::Weak<GameObject> ownMarker = spawner->_markerTemplate(&spawnerObject->transform());  // tagged
  // Untagged, so it has to survive although it is a direct child of the parent being cleared.
  platform::Weak<GameObject> decoration = engine.CreateGameObject("Decoration", &parent->transform());
  GameObject* holder = engine.CreateGameObject("Holder", &spawnerObject->transform());
  platform::Weak<GameObject> grandchild = spawner->_markerTemplate(&holder->transform());  // a grandchild

  spawner->OnNextSearch();
  // Destroyed objects are freed during this tick. The weak references below can be tested
  // afterwards, where raw pointers would dangle.
  engine.Tick(0.1);

  EXPECT_TRUE(spawner->_locations.empty());
  EXPECT_TRUE(spawner->_spawnedObjects.empty());
  EXPECT_TRUE(TaggedChildren(parent).empty());
  EXPECT_TRUE(TaggedChildren(spawnerObject).empty());
  EXPECT_FALSE(ownMarker);
  EXPECT_TRUE(decoration);
  EXPECT_EQ(spawnerObject->transform().Find("Holder"), &holder->transform());
  EXPECT_TRUE(grandchild) << "grandchildren are not searched";

  // If clearing had left old entries in the lists, index 0 would still refer to a removed marker
  // instead of this pin.
  const LatLon pin{30.06, 31.25};
  spawner->SpwanPin(pin);
  ASSERT_EQ(spawner->_spawnedObjects.size(), 1u);
  ASSERT_EQ(spawner->_locations.size(), 1u);
  EXPECT_EQ(spawner->_locations[0], pin);
  EXPECT_EQ(Marker(0)->transform().parent(), &parent->transform());
  EXPECT_EQ(Marker(0)->transform().localPosition, map->GeoToWorldPosition(pin, true));
}

TEST_F(SpawnOnMapTest, MarkersFollowTheMapWhenItIsRecentredAndScaleChangesAtOnce) {
  engine.Tick(0.1);
  const LatLon pin{30.05, 31.24};
  spawner->SpwanPin(pin);
  spawner->SpwanPin(pin);  // two markers at one place overlap exactly
  const Vec3 first = Marker(0)->transform().localPosition;
  map->UpdateMap({30.06, 31.25}, 15);
  // Changed after the pins were made, so the new size shows up only if the scale is applied again
  // each frame and not just at creation.
  spawner->_spawnScale = 40;
  engine.Tick(0.1);
  const Vec3 now = map->GeoToWorldPosition(pin, true);
  // Makes sure the recentring really changed the expected position. Otherwise markers that never
  // moved would pass the next two checks.
  EXPECT_NE(now, first);
  EXPECT_EQ(Marker(0)->transform().localPosition, now);
  EXPECT_EQ(Marker(1)->transform().localPosition, now);
  EXPECT_EQ(Marker(0)->transform().localScale, (Vec3{40, 40, 40}));
}

// The object count is taken before the first frame, so it also catches an object created at start
// without being listed.
TEST_F(SpawnOnMapTest, EmptyPresetsStartWithNoMarkers) {
  const std::size_t before = engine.ObjectCount();
  engine.Tick(0.1);
  EXPECT_TRUE(spawner->_locations.empty());
  EXPECT_TRUE(spawner->_spawnedObjects.empty());
  EXPECT_EQ(engine.ObjectCount(), before);
}

TEST_F(SpawnOnMapTest, PresetsBecomeTopLevelMarkersInOrder) {
  // Each string is latitude, comma, longitude. The second one parses to exactly 30.05, 31.24, and
  // list order follows string order.
  spawner->_locationStrings = {"30.0478,31.2336", "30.0500,31.2400"};
  // The map starts before the spawner in the same frame (it was made first), so the
  // presets land on the map's real centre.
  engine.Tick(0.1);
  ASSERT_EQ(spawner->_spawnedObjects.size(), 2u);
  EXPECT_EQ(spawner->_locations[1], (LatLon{30.05, 31.24}));
  // Presets have no parent, unlike marks and pins added later, which go under ParentObj.
  EXPECT_EQ(Marker(0)->transform().parent(), nullptr);
  EXPECT_EQ(Marker(1)->transform().localPosition, map->GeoToWorldPosition({30.05, 31.24}, true));
  EXPECT_EQ(Marker(1)->transform().localScale, (Vec3{100, 100, 100}));
}

}  // namespace
}  // namespace app::test
