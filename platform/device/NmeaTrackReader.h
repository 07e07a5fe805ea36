#pragma once
// Reads a track from NMEA 0183 sentences as a GPS receiver writes them: $--GGA and $--RMC
// (any talker), checksums required, one fix per receiver epoch (sentences of the same time
// are merged: RMC gives the date, GGA the altitude and HDOP).
#include <optional>
#include <string_view>

#include "platform/device/Track.h"

namespace platform::device {

class NmeaTrackReader {
 public:
  static Result<TrackReading> Read(std::string_view text);
  // True when the sentence ("$...*hh", line end stripped) carries a matching checksum.
  static bool ChecksumMatches(std::string_view sentence);
  // "4807.038" + "N" -> 48.1173; "01131.000" + "W" -> -11.5166...; nothing when malformed.
  static std::optional<double> ParseCoordinate(std::string_view value, std::string_view hemisphere);
};

}  // namespace platform::device
