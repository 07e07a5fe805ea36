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

class SpawnOnMap : public platform::Component {
 public:
  platform::Weak<platform::map::MapComponent> _map;
  platform::Template _markerTemplate;
  platform::Weak<platform::GameObject> ParentObj;
  float _spawnScale = 100;
  std::vector<std::string> _locationStrings;  // preset "latitude,longitude" positions

  // Parallel lists: entry i of one belongs to entry i of the other.
  std::vector<platform::map::LatLon> _locations;
  std::vector<platform::Weak<platform::GameObject>> _spawnedObjects;  // weak: a parent may take them

  void SpwanMark(platform::map::LatLon PoitionOnMap, const std::string& Header, const std::string& ImageUrl,
                 const std::string& ID, bool AR);
  void SpwanPin(platform::map::LatLon PositionOnMap);
  void OnNextSearch();

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::GameObject* MakeMarker(platform::Transform* parent, platform::map::LatLon position);
  // The camera-view collectibles: the marker also carries a coin value, a picture and a
  // place id, which the collectible component on the template takes over.
  void SpawnCollectible(platform::map::LatLon position, const std::string& Header, const std::string& ImageUrl,
                        const std::string& ID);
  platform::Vec3 WorldOf(platform::map::LatLon position) const;
};

}  // namespace app
