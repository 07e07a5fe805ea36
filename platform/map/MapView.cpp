/*
 * Converts between degrees and scene units by way of Mercator metres relative to the centre.
 * Setters check their input first and then call Recompute(), so a refused value leaves the view
 * and its revision untouched.
 */
#include "platform/map/MapView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::map {

MapView::MapView(LatLon center, double zoom, double tileWorldSize) {
  if (std::isfinite(tileWorldSize) && tileWorldSize > 0.0) tileWorldSize_ = tileWorldSize;
  // The fallback is finite, so it is accepted and the derived values are filled in even when the
  // arguments are refused.
  if (!SetCenterAndZoom(center, zoom)) SetCenterAndZoom(LatLon{}, kMinZoom);
  // Recompute() has already counted up; a new view starts at 0 and its first later change makes it
  // 1.
  revision_ = 0;
}

bool MapView::SetCenterAndZoom(LatLon center, double zoom) {
  if (!IsFinite(center) || !std::isfinite(zoom)) return false;
  center_ = {ClampLatitude(center.latitude), WrapLongitude(center.longitude)};
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  Recompute();
  return true;
}

bool MapView::SetTileWorldSize(double size) {
  if (!std::isfinite(size) || size <= 0.0) return false;
  tileWorldSize_ = size;
  Recompute();
  return true;
}

// Must follow every change of centre, zoom or tile size, since both conversions read the values
// derived here. A tile of 100 units that spans 50 metres gives 2 units per metre.
void MapView::Recompute() {
  centerMeters_ = LatLonToMeters(center_);
  worldUnitsPerMeter_ = tileWorldSize_ / TileSpanMeters(zoom_);
  ++revision_;
}

WorldPosition MapView::GeoToWorldPosition(LatLon position) const {
  const MercatorMeters m = LatLonToMeters(position);
  double dx = m.x - centerMeters_.x;
  // Both x lie in [-H, H), so one step of a world width brings dx into [-H, H).
  if (dx >= kHalfWorldMeters) {
    // With the centre at longitude -179 and the point at 179, dx is worth 358 degrees; one world
    // width less leaves -2, just west of the centre.
    dx -= 2.0 * kHalfWorldMeters;
  } else if (dx < -kHalfWorldMeters) {
    dx += 2.0 * kHalfWorldMeters;
  }
  const double dy = m.y - centerMeters_.y;
  return {dx * worldUnitsPerMeter_, 0.0, dy * worldUnitsPerMeter_};
}

LatLon MapView::WorldToGeoPosition(WorldPosition position) const {
  return MetersToLatLon(
      {centerMeters_.x + position.x / worldUnitsPerMeter_, centerMeters_.y + position.z / worldUnitsPerMeter_});
}

}  // namespace platform::map
