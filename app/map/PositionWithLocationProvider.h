#pragma once
// The user's own marker on the map: listens to a location provider, keeps the last location,
// publishes it to the rest of the app (as position text, as the record, and in the shared
// UIManager), glides towards the matching scene position and re-centres the map on request.
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Vector.h"
#include "platform/engine/Weak.h"
#include "platform/map/Location.h"
#include "platform/map/LocationProvider.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapView.h"
#include "platform/map/WebMercator.h"

namespace app {

class PositionWithLocationProvider : public platform::Component {
 public:
  static constexpr double kCentreOnMeZoom = 16;

  std::string PlayerLocation;  // "lat,lon" with five decimals; empty until the first update
  platform::map::Location _currentlocation;
  platform::Weak<platform::map::MapComponent> _map;
  float _positionFollowFactor = 1;
  bool _useSceneObjectLocationProvider = false;
  bool _isInitialized = false;
  platform::Vec3 _targetPosition{};

  // The provider this marker follows: taken from the factory on first use (the device's, or
  // the scene-object one); setting another moves the subscription over to it.
  platform::map::LocationProvider* LocationProvider();
  void LocationProvider(platform::map::LocationProvider* provider);

  void LocationProvider_OnLocationUpdated(const platform::map::Location& location);
  // Bound to the centre-on-me control: the search's map redraws centred on the user at zoom 16.
  void OnMapClick();

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe();

  platform::Weak<platform::map::LocationProvider> _locationProvider;
  platform::Event<const platform::map::Location&>::Connection updates_;
  platform::Event<>::Connection initialized_;
  bool subscribed_ = false;
  // Where the target is on the ground, and the map view the marker's scene position counts
  // in, so that a redrawn map moves both with the ground.
  std::optional<platform::map::LatLon> target_;
  platform::map::MapView placedOn_;
};

}  // namespace app
