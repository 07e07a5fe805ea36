// The camera view's preset spawner and its blinking glow, on a bare engine with a stepped
// clock: presets become objects at their map positions with the spawn scale and follow the
// map; the glow flips at once and then every blinkDuration seconds.
#include <gtest/gtest.h>

#include "app/SceneNames.h"
#include "app/checkin/ARPrefeb.h"
#include "app/checkin/BlinkLight.h"
#include "app/checkin/SpaownObjectAR.h"
#include "platform/engine/Halo.h"
#include "platform/map/LatLonText.h"
#include "platform/map/MapComponent.h"
#include "tests/app/map/MapTestScene.h"

namespace {

using platform::GameObject;
using platform::Transform;
using platform::Vec3;

// Each test gets a map centred at 22.3, 70.78, with the spawner and a separate parent object
// beside it. Presets are set on the spawner before the first Tick, because that frame turns them
// into objects. The raw pointers belong to the engine and are valid only while their objects live.
class PresetSpawner : public app::test::MapTestScene {
 protected:
  void SetUp() override {
    map = engine.CreateGameObject("Map")->AddComponent<platform::map::MapComponent>();
    map->initialCenter = {22.3, 70.78};
    spawner = engine.CreateGameObject("Spawner")->AddComponent<app::SpaownObjectAR>();
    spawner->_map = map;
    parent = engine.CreateGameObject("Parent");
    spawner->ParentObj = parent;
    // Stands in for a prefab. Every marker carries the place tag, which is what
    // DestroyPreviousChild looks for, and a null `under` makes a root object.
    spawner->_markerTemplate = [this](Transform* under) {
      GameObject* o = engine.CreateGameObject("Coin", under);
      o->SetTag(app::names::tag::kPlaceMarker);
      return o;
    };
  }
  // Relies on _spawnedObjects and _locations being parallel, so that index i is one marker in
  // both. An empty list passes without checking anything, so tests that need markers assert the
  // size as well.
  void ExpectAtTheirPositions(float scale) {
    for (std::size_t i = 0; i < spawner->_spawnedObjects.size(); ++i) {
      GameObject* o = spawner->_spawnedObjects[i].Get();
      // A destroyed marker is skipped but keeps its index, so later markers still match their own
      // locations.
      if (!o) continue;
      const Vec3 want = map->GeoToWorldPosition(spawner->_locations[i]);
      EXPECT_NEAR(o->transform().localPosition.x, want.x, 1e-3) << i;
      EXPECT_NEAR(o->transform().localPosition.z, want.z, 1e-3) << i;
      EXPECT_EQ(o->transform().localScale, (Vec3{scale, scale, scale})) << i;
    }
  }

  platform::map::MapComponent* map = nullptr;
  app::SpaownObjectAR* spawner = nullptr;
  GameObject* parent = nullptr;
};

TEST_F(PresetSpawner, PresetsStandAtTheirMapPositionsAndFollowTheMap) {
  spawner->_locationStrings = {"22.3010,70.7800", "22.2990,70.7810", "22.3000,70.7790"};
  engine.Tick(1.0 / 30);
  ASSERT_EQ(spawner->_spawnedObjects.size(), 3u);
  ASSERT_EQ(spawner->_locations.size(), 3u);
  EXPECT_EQ(spawner->_locations[1].latitude, 22.299);
  for (auto& o : spawner->_spawnedObjects) EXPECT_EQ(o.Get()->transform().parent(), nullptr) << "no parent";
  ExpectAtTheirPositions(100);
  // The first preset lies 0.001 degrees north of the map's centre, and north is positive z.
  const Vec3 north = spawner->_spawnedObjects[0].Get()->transform().localPosition;
  EXPECT_GT(north.z, 0);

  // The map pans and the scale changes: the next frame follows both.
  map->UpdateMap({22.301, 70.78});
  spawner->_spawnScale = 50;
  engine.Tick(1.0 / 30);
  ExpectAtTheirPositions(50);
  // The centre is now at latitude 22.301, the first preset's own, so its z offset drops to zero.
  EXPECT_NEAR(spawner->_spawnedObjects[0].Get()->transform().localPosition.z, 0, 1e-3);

  // One more, with its picture and reward, under the spawner itself at the map's centre.
  spawner->SpwanMark({22.301, 70.78}, "", "5");
  ASSERT_EQ(spawner->_spawnedObjects.size(), 4u);
  EXPECT_EQ(spawner->_spawnedObjects[3].Get()->transform().parent(), &spawner->transform());
  EXPECT_TRUE(log.HasLine("posssssssssssssss(0.0, 0.0, 0.0)"));
}

TEST_F(PresetSpawner, ClearingTakesOnlyTheTaggedChildrenOfTheParent) {
  // With no presets this frame adds nothing, so the marker made next is entry 0 of the lists.
  engine.Tick(1.0 / 30);
  spawner->SpwanMark({22.3, 70.78}, "", "5");  // under the spawner: stays
  // Calling the template directly bypasses the spawner's lists, which is why their size stays 1
  // below.
  GameObject* tagged = spawner->_markerTemplate(&parent->transform());
  GameObject* plain = engine.CreateGameObject("Decoration", &parent->transform());
  GameObject* nested = spawner->_markerTemplate(&plain->transform());
  spawner->DestroyPreviousChild();
  EXPECT_FALSE(tagged->IsAlive());
  EXPECT_TRUE(plain->IsAlive());
  EXPECT_TRUE(nested->IsAlive()) << "grandchildren are not searched";
  EXPECT_TRUE(spawner->_spawnedObjects[0].Get()->IsAlive());
  EXPECT_EQ(spawner->_spawnedObjects.size(), 1u) << "the lists are left as they are";
  // A further frame shows that the spawner still places the surviving marker after the clearing.
  engine.Tick(1.0 / 30);
  ExpectAtTheirPositions(100);
}

TEST_F(PresetSpawner, NoPresetsNoObjects) {
  engine.Tick(1.0 / 30);
  EXPECT_TRUE(spawner->_spawnedObjects.empty());
  EXPECT_TRUE(spawner->_locations.empty());
}

class CollectibleRemoval : public app::test::MapTestScene {};

TEST_F(CollectibleRemoval, TheRemovalSequenceMarksTheSelectionAndDestroysTwoSecondsLater) {
  Shell();
  GameObject* item = engine.CreateGameObject("Collectible");
  // A weak handle is used because the item is destroyed during the test and its raw pointer can't
  // be asked afterwards.
  const platform::Weak<GameObject> alive(item);
  auto* collectible = item->AddComponent<app::ARPrefeb>();
  auto* animator = item->AddComponent<platform::Animator>();
  collectible->_animator = animator;
  engine.Tick(0.05);
  collectible->OnCollected();
  EXPECT_TRUE(animator->GetBool("OnSelected"));
  // 1.9 s stays short of the two-second delay, and the further 0.2 s makes 2.1 s, just past it.
  Run(1.9, 0.05);
  EXPECT_TRUE(alive);
  Run(0.2, 0.05);
  EXPECT_FALSE(alive);
}

TEST(BlinkLightTest, TheGlowFlipsAtOnceAndThenEveryBlinkDuration) {
  struct Case {
    float duration;
    double at;  // seconds of app time since the light started
    bool on;
  };
  // The glow starts on and the first flip turns it off. With 0.5 s it is off until 0.5, on until
  // 1.0 and off until 1.5, so 0.75 reads on and 1.25 off. Each sample falls mid-interval, so the
  // 0.05 s frame step can't move it across a flip.
  const Case cases[] = {
      {0.5f, 0.25, false}, {0.5f, 0.75, true}, {0.5f, 1.25, false}, {0.5f, 1.75, true},
      {0.5f, 2.25, false}, {2.0f, 1.0, false}, {2.0f, 3.0, true},   {2.0f, 5.0, false},
  };
  for (const Case& c : cases) {
    // A new engine for each case restarts the clock and the flip sequence.
    platform::Engine engine;
    GameObject* light = engine.CreateGameObject("Light");
    auto* halo = light->AddComponent<platform::Halo>();
    auto* blink = light->AddComponent<app::BlinkLight>();
    if (c.duration != 2.0f) blink->blinkDuration = c.duration;  // 2 is its own default
    engine.Tick(0.05);
    // Read after the first frame, in which the light makes its immediate flip, so the sample times
    // count from there.
    const double started = engine.clock().Time();
    while (engine.clock().Time() < started + c.at) engine.Tick(0.05);
    EXPECT_EQ(halo->enabled(), c.on) << c.duration << " s, at " << c.at;
  }
}

}  // namespace
