/*
 * Puts a MapView into the scene by adding the object's position to the view's offsets, and
 * subtracting it on the way back. The object's rotation and scale play no part.
 */
#include "platform/map/MapComponent.h"

#include "platform/engine/GameObject.h"

namespace platform::map {

void MapComponent::Start() {
  view_.SetCenterAndZoom(initialCenter, initialZoom);
  // The view is centred and the flag set before the event, so a handler can already convert
  // positions.
  initialized_ = true;
  OnInitialized.Invoke();
}

Vec3 MapComponent::GeoToWorldPosition(LatLon position, bool /*queryHeight*/) const {
  const WorldPosition offset = view_.GeoToWorldPosition(position);
  const Vec3 origin = transform().position();
  return {origin.x + static_cast<float>(offset.x), origin.y + static_cast<float>(offset.y),
          origin.z + static_cast<float>(offset.z)};
}

LatLon MapComponent::WorldToGeoPosition(Vec3 world) const {
  const Vec3 origin = transform().position();
  return view_.WorldToGeoPosition({world.x - origin.x, world.y - origin.y, world.z - origin.z});
}

void MapComponent::UpdateMap(LatLon center, double zoom) { view_.SetCenterAndZoom(center, zoom); }

}  // namespace platform::map
