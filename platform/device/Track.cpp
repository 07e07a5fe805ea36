#include "platform/device/Track.h"

#include <fstream>
#include <iterator>

#include "platform/device/GpxTrackReader.h"
#include "platform/device/NmeaTrackReader.h"

namespace platform::device {

TrackReadResult ReadTrackText(std::string_view text) {
  std::size_t i = 0;
  // A UTF-8 byte order mark is allowed before either format.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '<') return GpxTrackReader::Read(text);
  // A receiver's log may begin mid-sentence, so any line starting with "$" makes it NMEA.
  if ((i < text.size() && text[i] == '$') || text.find("\n$") != std::string_view::npos) {
    return NmeaTrackReader::Read(text);
  }
  TrackReadResult result;
  result.error = TrackReadError::UnknownFormat;
  result.detail = "neither GPX nor NMEA";
  return result;
}

TrackReadResult ReadTrackFile(const std::string& path) {
  TrackReadResult result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = TrackReadError::CannotOpen;
    result.detail = "cannot open " + path;
    return result;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::size_t>(size) > kMaxTrackFileBytes) {
    result.error = size < 0 ? TrackReadError::CannotOpen : TrackReadError::TooLarge;
    result.detail = path;
    return result;
  }
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) {
    result.error = TrackReadError::CannotOpen;
    result.detail = "cannot read " + path;
    return result;
  }
  return ReadTrackText(text);
}

}  // namespace platform::device
