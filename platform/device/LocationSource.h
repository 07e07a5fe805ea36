#pragma once
// Where the location service gets its fixes: a fixed position, a recorded track or gpsd.
// Driven from the main thread: Start, then Poll once a frame with a steady time in seconds.
#include <optional>
#include <string>

#include "platform/device/LocationFix.h"

namespace platform::device {

struct SourceReading {
  // Initializing until the first fix, Running afterwards, Failed for good (error says why).
  LocationServiceStatus status = LocationServiceStatus::Initializing;
  std::optional<LocationFix> newFix;  // set only when this poll brought a fix not seen before
  std::string error;
};

class LocationSource {
 public:
  virtual ~LocationSource() = default;
  virtual void Start(double now) = 0;
  virtual SourceReading Poll(double now) = 0;
  virtual void Stop() = 0;
};

}  // namespace platform::device
