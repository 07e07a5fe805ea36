#pragma once
// Reads the track points of a GPX file (trkpt with lat/lon, ele, time, hdop) with expat.
#include <optional>
#include <string_view>

#include "platform/device/Track.h"

namespace platform::device {

class GpxTrackReader {
 public:
  static Result<TrackReading> Read(std::string_view xml);
  // "2024-03-01T10:00:00Z", fractions and "+hh:mm" offsets allowed; seconds since 1970 UTC.
  static std::optional<double> ParseTime(std::string_view text);
};

}  // namespace platform::device
