#pragma once
// One update of a location provider: where the device is and whether this update moved it.
#include "platform/map/LatLon.h"

namespace platform::map {

struct Location {
  LatLon LatitudeLongitude;
  bool IsLocationUpdated = false;  // carries a new position
  double Altitude = 0;
  double Accuracy = 0;   // horizontal, metres; 0 unknown
  double Timestamp = 0;  // seconds since 1970
};

}  // namespace platform::map
