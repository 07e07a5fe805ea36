#pragma once
// The state of a tiled map view: its centre, its (fractional) zoom and how many scene units one
// tile spans. Converts positions between degrees and the scene, relative to the centre, so
// that markers and the user's marker sit where the tiles show them.
#include <cstdint>

#include "platform/map/LatLon.h"
#include "platform/map/WebMercator.h"

namespace platform::map {

class MapView {
 public:
  static constexpr double kMinZoom = 0.0;
  static constexpr double kMaxZoom = 22.0;
  static constexpr double kDefaultTileWorldSize = 100.0;

  MapView() : MapView(LatLon{}, 16.0) {}
  MapView(LatLon center, double zoom, double tileWorldSize = kDefaultTileWorldSize);

  // Redraws the map centred on `center` at `zoom` (clamped to [kMinZoom, kMaxZoom]); the
  // latitude is clamped and the longitude wrapped. A non-finite centre or zoom is refused
  // (false) and the view stays as it was.
  bool SetCenterAndZoom(LatLon center, double zoom);
  // Scene units per tile edge; refused unless finite and positive.
  bool SetTileWorldSize(double size);

  // x east and z north of the centre, y = 0 (a flat map has no terrain). Across the
  // antimeridian the copy of the point nearest the centre is used. Non-finite input: NaN.
  WorldPosition GeoToWorldPosition(LatLon position) const;
  // Inverse of GeoToWorldPosition; y is ignored. Non-finite input: NaN.
  LatLon WorldToGeoPosition(WorldPosition position) const;

  LatLon Center() const { return center_; }
  MercatorMeters CenterMeters() const { return centerMeters_; }
  double Zoom() const { return zoom_; }
  double TileWorldSize() const { return tileWorldSize_; }
  double WorldUnitsPerMeter() const { return worldUnitsPerMeter_; }
  // Grows on every change, so a renderer (or its component) knows when to redraw.
  std::uint64_t Revision() const { return revision_; }

 private:
  void Recompute();

  LatLon center_;
  MercatorMeters centerMeters_;
  double zoom_ = 0.0;
  double tileWorldSize_ = kDefaultTileWorldSize;
  double worldUnitsPerMeter_ = 0.0;
  std::uint64_t revision_ = 0;
};

}  // namespace platform::map
