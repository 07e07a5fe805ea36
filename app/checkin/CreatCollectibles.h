#pragma once
// The camera view's controller: while enabled it asks the backend once a minute for the
// collectibles around the user, has the collectibles spawner replace the markers with the
// answer's entries, and turns a tap on a collectible into its check-in.
#include <string>

#include "app/account/Singleton.h"
#include "app/backend/ResponseRecords.h"
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/SpawnOnMap.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace app {

class CreatCollectibles : public Singleton<CreatCollectibles> {
 public:
  static constexpr double kFirstRequestDelay = 4;  // seconds after enabling
  static constexpr double kRequestInterval = 60;   // seconds between requests
  static constexpr float kTapReach = 500;          // world units a tap's ray reaches
  static constexpr const char* kRoutine = "CheckAroundCollectables";

  platform::Weak<platform::ui::Text> _text;        // the position, then the request's label
  platform::Weak<platform::ui::Text> _ObjectName;  // the last object a tap hit
  // What the view is doing: looking while the first answer is awaited, then whether any
  // collectible is near.
  platform::Weak<platform::ui::Text> _status;
  std::string _location;  // the position text of the last request
  std::string UserID;
  platform::Weak<SpawnOnMap> _spawnOnMap;
  platform::Weak<PositionWithLocationProvider> _posWithLocationProvider;

  void CheckAroundResponse(const std::string& message);
  void CreatCollectiblesInstance(const CategoryResponse& response);
  // The tap test of this frame: a press of the primary pointer that is not on a UI element
  // casts a ray from the main camera; a hit collectible is checked in.
  void GetTouch();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  platform::Routine CheckAroundCollectables();
};

}  // namespace app
