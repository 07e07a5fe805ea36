#pragma once
// A map view on the scene: a MapView placed at its object's position. Other components ask it
// where a latitude/longitude lies in the scene and redraw it centred elsewhere; it announces
// once that it has initialised.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Vector.h"
#include "platform/map/LatLon.h"
#include "platform/map/MapView.h"

namespace platform::map {

class MapComponent : public Component {
 public:
  // Scene values: where the map starts.
  LatLon initialCenter{30.0444, 31.2357};
  double initialZoom = 16;

  Event<> OnInitialized;
  bool IsInitialized() const { return initialized_; }

  // The scene position of `position`: the map object's position plus the view's offset from
  // its centre. The map is flat, so the height is 0 whether or not it is asked for.
  Vec3 GeoToWorldPosition(LatLon position, bool queryHeight = true) const;
  LatLon WorldToGeoPosition(Vec3 world) const;
  void UpdateMap(LatLon center, double zoom);
  void UpdateMap(LatLon center) { UpdateMap(center, view_.Zoom()); }

  const MapView& view() const { return view_; }
  LatLon CenterLatitudeLongitude() const { return view_.Center(); }
  double Zoom() const { return view_.Zoom(); }

 protected:
  void Start() override;

 private:
  MapView view_;
  bool initialized_ = false;
};

}  // namespace platform::map
