#pragma once
// A recorded track read from a GPX or NMEA file, and what reading it found wrong.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/LocationFix.h"

namespace platform::device {

enum class TrackReadError {
  None,
  CannotOpen,    // the file could not be read
  TooLarge,      // larger than kMaxTrackFileBytes
  MalformedXml,  // GPX that is not well-formed XML (points before the fault are kept)
  NoPoints,      // nothing usable in the file
  UnknownFormat, // neither GPX nor NMEA
};

struct Track {
  std::vector<LocationFix> points;  // in file order, timestamps never decreasing
  bool timed = true;                // false: the file had no times; points are 1 s apart
};

struct TrackReadResult {
  Track track;
  TrackReadError error = TrackReadError::None;
  std::string detail;          // for logs: what and where (line numbers)
  std::size_t skipped = 0;     // points or sentences refused (bad numbers, missing parts)
  std::size_t badChecksum = 0; // NMEA sentences whose checksum did not match or was missing
  std::size_t noFix = 0;       // NMEA sentences that said the receiver had no fix
  bool ok() const { return error == TrackReadError::None; }
};

inline constexpr std::size_t kMaxTrackFileBytes = 64u * 1024u * 1024u;
// HDOP times this nominal user range error gives the horizontal accuracy in meters.
inline constexpr double kNominalRangeErrorMeters = 5.0;

// Reads a file as GPX (starts with "<" after blanks) or NMEA (lines starting with "$").
TrackReadResult ReadTrackFile(const std::string& path);
TrackReadResult ReadTrackText(std::string_view text);

}  // namespace platform::device
