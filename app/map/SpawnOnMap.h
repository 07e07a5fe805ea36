#pragma once
// Places marker objects at latitude/longitude positions on a map, keeps them on those
// positions every frame as the map pans and zooms, and clears them before the next batch.
// Every marker carries the tag names::tag::kPlaceMarker.
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/map/MapComponent.h"

namespace app {

// What every marker spawner holds and does, whichever component it is: markers made from a
// template at map positions, kept there every frame. SpawnOnMap is built on it, and so is the
// camera view's preset spawner, so that both place, follow and clear the same way.
class MarkerSpawner {
 public:
  MarkerSpawner(const MarkerSpawner&) = delete;
  MarkerSpawner& operator=(const MarkerSpawner&) = delete;

  platform::Weak<platform::map::MapComponent> _map;
  platform::Template _markerTemplate;
  platform::Weak<platform::GameObject> ParentObj;
  float _spawnScale = 100;
  std::vector<std::string> _locationStrings;  // preset "latitude,longitude" positions

  // Parallel lists: entry i of one belongs to entry i of the other.
  std::vector<platform::map::LatLon> _locations;
  std::vector<platform::Weak<platform::GameObject>> _spawnedObjects;  // weak: a parent may take them

 protected:
  MarkerSpawner() = default;
  ~MarkerSpawner() = default;

  // A marker of `owner`'s template under `parent` at `position`, with the spawn scale; not
  // yet listed. Null (and logged) when the owner has no template.
  platform::GameObject* MakeMarker(const platform::Component& owner, platform::Transform* parent,
                                   platform::map::LatLon position) const;
  // A marker that is a collectible: its picture, its reward text and, when given, its place.
  platform::GameObject* MakeCollectible(const platform::Component& owner, platform::map::LatLon position,
                                        const std::string& coin, const std::string& imageUrl,
                                        const std::string* placeId) const;
  // Both lists grow together, so they stay parallel.
  void List(platform::GameObject* marker, platform::map::LatLon position);
  // One unparented marker per readable preset.
  void SpawnPresets(const platform::Component& owner);
  // Every listed marker back on its position with the spawn scale; one that is gone keeps its
  // slot, so the lists stay parallel.
  void FollowTheMap();
  // Destroys the tagged direct children of `parent`.
  static void DestroyTaggedChildren(platform::Engine& engine, platform::Transform& parent);
  platform::Vec3 WorldOf(platform::map::LatLon position) const;
};

class SpawnOnMap : public platform::Component, public MarkerSpawner {
 public:
  void SpwanMark(platform::map::LatLon PoitionOnMap, const std::string& Header, const std::string& ImageUrl,
                 const std::string& ID, bool AR);
  void SpwanPin(platform::map::LatLon PositionOnMap);
  void OnNextSearch();

 protected:
  void Start() override { SpawnPresets(*this); }
  void Update() override { FollowTheMap(); }
};

}  // namespace app
