#pragma once
// Where components find the scene's location providers: the device provider by default,
// or the one that follows a scene object (for trying the app without moving).
#include "platform/map/LocationProvider.h"

namespace platform::map {

class LocationProviderFactory {
 public:
  // The live provider registered for that role, or null when the scene has none.
  static LocationProvider* DefaultDeviceLocationProvider();
  static LocationProvider* TransformLocationProvider();

  // Providers register themselves when they wake.
  static void RegisterDevice(LocationProvider* provider);
  static void RegisterTransform(LocationProvider* provider);
};

}  // namespace platform::map
