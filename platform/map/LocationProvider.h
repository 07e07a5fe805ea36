#pragma once
// A source of location updates on the scene: the device's own, or one that follows a scene
// object. Subscribers hold a connection, so a destroyed subscriber is never called.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/map/Location.h"

namespace platform::map {

class LocationProvider : public Component {
 public:
  Event<const Location&> OnLocationUpdated;
  const Location& CurrentLocation() const { return current_; }
  bool HasLocation() const { return hasLocation_; }

 protected:
  void Publish(const Location& location) {
    current_ = location;
    hasLocation_ = true;
    OnLocationUpdated.Invoke(current_);
  }

 private:
  Location current_;
  bool hasLocation_ = false;
};

}  // namespace platform::map
