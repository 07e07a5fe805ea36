#include "platform/map/TransformLocationProvider.h"

#include <chrono>

#include "platform/engine/Engine.h"
#include "platform/map/LocationProviderFactory.h"

namespace platform::map {

void TransformLocationProvider::Awake() { LocationProviderFactory::RegisterTransform(this); }

void TransformLocationProvider::Update() {
  GameObject* target = _targetTransform.Get();
  MapComponent* map = _map.Get();
  // Until the map knows its centre a scene position means no latitude/longitude yet.
  if (!target || !map || !map->IsInitialized()) return;
  Location location;
  location.LatitudeLongitude = map->WorldToGeoPosition(target->transform().position());
  // Compared on the map, not in the scene: a re-centred map moves a target that stood still.
  location.IsLocationUpdated = !published_ || !(location.LatitudeLongitude == last_);
  location.Timestamp = std::chrono::duration<double>(gameObject().engine().clock().Now().time_since_epoch()).count();
  last_ = location.LatitudeLongitude;
  published_ = true;
  Publish(location);
}

}  // namespace platform::map
