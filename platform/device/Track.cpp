#include "platform/device/Track.h"

#include <fstream>
#include <iterator>

#include "platform/device/GpxTrackReader.h"
#include "platform/device/NmeaTrackReader.h"

namespace platform::device {

Result<TrackReading> ReadTrackText(std::string_view text) {
  std::size_t i = 0;
  // A UTF-8 byte order mark is allowed before either format.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '<') return GpxTrackReader::Read(text);
  // A receiver's log may begin mid-sentence, so any line starting with "$" makes it NMEA.
  if ((i < text.size() && text[i] == '$') || text.find("\n$") != std::string_view::npos) {
    return NmeaTrackReader::Read(text);
  }
  return Failure("neither GPX nor NMEA");
}

Result<TrackReading> ReadTrackFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure("cannot open " + path);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Unreadable size or above kMaxTrackFileBytes.
  if (size < 0 || static_cast<std::size_t>(size) > kMaxTrackFileBytes) return Failure(path);
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return Failure("cannot read " + path);
  return ReadTrackText(text);
}

}  // namespace platform::device
