#pragma once
// Writes a list of timed events as an iCalendar file (RFC 5545) that desktop calendars
// import: one VEVENT each, in local wall-clock time of one named zone that the file
// describes with its own VTIMEZONE. Knows nothing of what the events are about.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Result.h"

namespace platform::storage {

// A wall-clock time in the file's zone. Fields past their range (hour 24, day 32) roll over
// into the next unit, so 24:00 on the 16th is 00:00 on the 17th.
struct CalendarTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0;
};

struct CalendarEvent {
  std::string uid;  // stable across exports, so a calendar updates rather than duplicates
  std::string summary;
  std::string location;
  double latitude = 0, longitude = 0;
  CalendarTime start, end;
};

class ICalendarFile {
 public:
  // The machine's zone name ("Europe/Berlin"): $TZ, else /etc/timezone, else the target of
  // /etc/localtime; "UTC" when none says.
  static std::string LocalZoneName();

  // The folder exports go to by default: $XDG_DOCUMENTS_DIR, else ~/Documents when it
  // exists, else the home folder, else the current folder.
  static std::filesystem::path DefaultFolder();

  // The calendar text. `zone` names the zone the times are in; when the zone database does
  // not know it, the zone is described by the machine's present offset from UTC.
  static Result<std::string> Render(const std::vector<CalendarEvent>& events, const std::string& zone);

  // Renders and replaces `path` atomically, making its folder if needed.
  static Result<void> Write(const std::filesystem::path& path, const std::vector<CalendarEvent>& events,
                            const std::string& zone);
};

}  // namespace platform::storage
