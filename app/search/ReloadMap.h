#pragma once
// Turns the geocoder's answer into the map-place cards that follow the backend's places.
#include "app/search/ForwardGeocodeUserInput.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"

namespace app {

class ReloadMap : public platform::Component {
 public:
  platform::Weak<ForwardGeocodeUserInput> _forwardGeocoder;

  void ForwardGeocoder_OnGeocoderResponse(const platform::map::GeocodeAnswer& response);

 protected:
  void Awake() override;

 private:
  platform::Event<const platform::map::GeocodeAnswer&>::Connection answers_;
};

}  // namespace app
