#pragma once
// A second spawner of collectibles for the camera view: it places collectibles at positions
// preset in the scene and keeps them at their map positions every frame; it can also place
// one collectible with a picture and a reward, and clear the markers under a parent.
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/map/MapComponent.h"

namespace app {

class SpaownObjectAR : public Singleton<SpaownObjectAR> {
 public:
  platform::Weak<platform::map::MapComponent> _map;
  std::vector<std::string> _locationStrings;  // preset "latitude,longitude" positions
  float _spawnScale = 100;
  platform::Template _markerTemplate;
  platform::Weak<platform::GameObject> ParentObj;

  // Parallel lists: entry i of one belongs to entry i of the other.
  std::vector<platform::map::LatLon> _locations;
  std::vector<platform::Weak<platform::GameObject>> _spawnedObjects;  // weak: a clearing may take them

  void SpwanMark(platform::map::LatLon PoitionOnMap, const std::string& DownloadURL, const std::string& coin);
  void DestroyPreviousChild();

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::Vec3 WorldOf(platform::map::LatLon position) const;
  platform::GameObject* Place(platform::Transform* parent, platform::map::LatLon position);
};

}  // namespace app
