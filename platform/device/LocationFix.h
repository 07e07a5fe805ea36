#pragma once
// One position fix of the device and the states of the location service.
#include <string>

namespace platform::device {

struct LocationFix {
  double latitude = 0.0;            // degrees
  double longitude = 0.0;           // degrees
  double altitude = 0.0;            // meters above mean sea level, 0 when unknown
  double horizontalAccuracy = 0.0;  // meters (radius), 0 when unknown
  double timestamp = 0.0;           // fix time, seconds since 1970-01-01 UTC
  double speed = -1.0;              // meters per second over the ground, negative when unknown
  double course = -1.0;             // direction of travel, degrees clockwise from north, negative when unknown
  friend bool operator==(const LocationFix&, const LocationFix&) = default;
};

enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

std::string ToString(LocationServiceStatus status);

}  // namespace platform::device
