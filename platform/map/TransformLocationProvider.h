#pragma once
// A location provider that follows a scene object instead of the device, for trying the app
// without walking: each frame it publishes where the target stands on the map.
#include "platform/engine/GameObject.h"
#include "platform/engine/Weak.h"
#include "platform/map/LocationProvider.h"
#include "platform/map/MapComponent.h"

namespace platform::map {

class TransformLocationProvider : public LocationProvider {
 public:
  // Scene values: the object whose position is the location, and the map that reads it.
  Weak<GameObject> _targetTransform;
  Weak<MapComponent> _map;

 protected:
  void Awake() override;
  void Update() override;

 private:
  LatLon last_{};
  bool published_ = false;
};

}  // namespace platform::map
