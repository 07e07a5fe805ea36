#pragma once
// The device's own location provider: keeps the device location service running, polls it
// every frame and publishes each new fix. Nothing is published before the first fix; a
// provider that starts after the service already has one publishes that one first.
#include <cstdint>

#include "platform/map/LocationProvider.h"

namespace platform::map {

class DeviceLocationProvider : public LocationProvider {
 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  std::uint64_t seenFixes_ = 0;
};

}  // namespace platform::map
