#pragma once
// A second spawner of collectibles for the camera view: it places collectibles at positions
// preset in the scene and keeps them at their map positions every frame; it can also place
// one collectible with a picture and a reward, and clear the markers under a parent. It places
// and follows as the map's marker spawner does, through the same MarkerSpawner.
#include <string>

#include "app/account/Singleton.h"
#include "app/map/SpawnOnMap.h"

namespace app {

class SpaownObjectAR : public Singleton<SpaownObjectAR>, public MarkerSpawner {
 public:
  void SpwanMark(platform::map::LatLon PoitionOnMap, const std::string& DownloadURL, const std::string& coin);
  // Leaves both lists as they are: a destroyed marker keeps its slot until the next start.
  void DestroyPreviousChild();

 protected:
  void Start() override { SpawnPresets(*this); }
  void Update() override { FollowTheMap(); }
};

}  // namespace app
