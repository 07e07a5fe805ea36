#pragma once
// A recorded track read from a GPX or NMEA file, and what reading it refused.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/LocationFix.h"
#include "platform/engine/Result.h"

namespace platform::device {

struct Track {
  std::vector<LocationFix> points;  // in file order, timestamps never decreasing
  bool timed = true;                // false: the file had no times; points are 1 s apart
};

struct TrackReading {
  Track track;
  std::size_t skipped = 0;      // points or sentences refused (bad numbers, missing parts)
  std::size_t badChecksum = 0;  // NMEA sentences whose checksum did not match or was missing
  std::size_t noFix = 0;        // NMEA sentences that said the receiver had no fix
};

// A day recorded at one point a second is some 15 MB of GPX; a larger file is no track meant
// for replay, and is refused before it is read into memory.
inline constexpr std::size_t kMaxTrackFileBytes = std::size_t{64} * 1024 * 1024;
// HDOP times this nominal user range error gives the horizontal accuracy in meters.
inline constexpr double kNominalRangeErrorMeters = 5.0;

// Reads a file as GPX (starts with "<" after blanks) or NMEA (lines starting with "$"). A file
// that cannot be read or is too large, XML that is not well-formed, a file in neither format
// or one without a usable point is a failure whose text says what and where (line numbers).
Result<TrackReading> ReadTrackFile(const std::string& path);
Result<TrackReading> ReadTrackText(std::string_view text);

}  // namespace platform::device
