#include "platform/device/Track.h"

#include "platform/device/GpxTrackReader.h"
#include "platform/device/NmeaTrackReader.h"
#include "platform/engine/RegularFile.h"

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
  // A track named on the command line may be a link; a FIFO or a device is refused unread.
  auto text = ReadRegularFile(path, kMaxTrackFileBytes, FileLinks::kFollow);
  if (!text) return Failure(text.error());
  return ReadTrackText(*text);
}

}  // namespace platform::device
