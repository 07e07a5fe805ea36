/*
 * Turns a list of events into iCalendar text with libical and hands it to AtomicFile for writing.
 * Render puts a time zone description in the calendar first, then one entry per event whose times
 * refer to that zone by name, so both must carry the same name. LocalZoneName and DefaultFolder
 * only work out values that a caller may pass in as zone and path. Components are raw libical
 * objects: adding one to a parent gives the parent ownership, and the smart pointer frees the
 * whole tree on every return.
 */
#include "platform/storage/ICalendarFile.h"

#include <libical/ical.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/storage/AtomicFile.h"

namespace platform::storage {

namespace {

// Freeing a component also frees the properties and components added to it, so only the root of a
// tree, or a piece not yet attached, may be held by a Component.
struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// Floating wall-clock fields; the TZID parameter beside them names the zone.
icaltimetype ToIcal(const CalendarTime& t) {
  // The null time carries no zone, so the value is written without a UTC mark and is read through
  // the TZID parameter.
  icaltimetype v = icaltime_null_time();
  v.year = t.year;
  v.month = t.month;
  v.day = t.day;
  v.hour = t.hour;
  v.minute = t.minute;
  v.second = 0;
  v.is_date = 0;
  // Carries fields past their range into the next unit: day 16, hour 24 comes out as day 17, hour
  // 0.
  return icaltime_normalize(v);
}

// A zone of one fixed offset: what the machine's present offset is, for a zone name the
// database does not hold.
Component FixedZone(const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, so 3600 is written as +0100. UTC is held at 0 whatever
  // the machine's own offset is.
  const long offset = name == "UTC" ? 0 : local.tm_gmtoff;
  icalcomponent* zone = icalcomponent_new(ICAL_VTIMEZONE_COMPONENT);
  icalcomponent_add_property(zone, icalproperty_new_tzid(name.c_str()));
  icalcomponent* standard = icalcomponent_new(ICAL_XSTANDARD_COMPONENT);
  icaltimetype since = icaltime_null_time();
  since.year = 1970;
  since.month = 1;
  since.day = 1;
  icalcomponent_add_property(standard, icalproperty_new_dtstart(since));
  // The offset before and after the start are equal, so the zone has no change of clock; starting
  // in 1970 makes it cover any later event.
  icalcomponent_add_property(standard, icalproperty_new_tzoffsetfrom(static_cast<int>(offset)));
  icalcomponent_add_property(standard, icalproperty_new_tzoffsetto(static_cast<int>(offset)));
  icalcomponent_add_component(zone, standard);
  return Component(zone);
}

}  // namespace

std::string ICalendarFile::LocalZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name = tz;
    // A leading colon is allowed in TZ and is not part of the name. With
    // ":/usr/share/zoneinfo/Europe/Berlin" this step and the next leave "Europe/Berlin", as
    // "zoneinfo/" is 9 characters long. A lone ":" leaves nothing, and the search goes on.
    if (name.front() == ':') name.erase(0, 1);
    if (const auto at = name.find("zoneinfo/"); at != std::string::npos) name = name.substr(at + 9);
    if (!name.empty()) return name;
  }
  if (std::ifstream file("/etc/timezone"); file) {
    std::string name;
    std::getline(file, name);
    name = Trimmed(name);
    if (!name.empty()) return name;
  }
  std::error_code ec;
  // When /etc/localtime is missing or a plain file, ec is set and the name falls back to UTC.
  const auto target = std::filesystem::read_symlink("/etc/localtime", ec).string();
  if (const auto at = target.find("zoneinfo/"); !ec && at != std::string::npos) return target.substr(at + 9);
  return "UTC";
}

std::filesystem::path ICalendarFile::DefaultFolder() {
  if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs && *docs) return docs;
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::error_code ec;
    std::filesystem::path documents = std::filesystem::path(home) / "Documents";
    // With the error code passed in, a folder that cannot be examined counts as absent instead of
    // throwing.
    if (std::filesystem::is_directory(documents, ec)) return documents;
    return home;
  }
  return std::filesystem::current_path();
}

Result<std::string> ICalendarFile::Render(const std::vector<CalendarEvent>& events, const std::string& zone) {
  if (zone.empty()) return Failure("no time zone was named for the calendar");
  Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Waymark//Visits//EN"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

  // The zone database's description where it has one, so daylight saving is right in
  // every month; else one fixed offset under the same name.
  Component description;
  if (icaltimezone* known = icaltimezone_get_builtin_timezone(zone.c_str())) {
    // The built-in component belongs to libical's zone table. The calendar will own and free what
    // is added to it, so it gets a clone.
    if (icalcomponent* c = icaltimezone_get_component(known)) description.reset(icalcomponent_new_clone(c));
  }
  if (!description) description = FixedZone(zone);
  // The built-in description may carry a longer identifier than the plain zone name. It is set to
  // the name used on the events below, or their TZID would point at nothing in the file.
  if (icalproperty* tzid = icalcomponent_get_first_property(description.get(), ICAL_TZID_PROPERTY))
    icalproperty_set_tzid(tzid, zone.c_str());
  // Ownership passes to the calendar; keeping it in the smart pointer as well would free it twice.
  icalcomponent_add_component(calendar.get(), description.release());

  // Taken once, so all events of one export share the same stamp, in UTC.
  const icaltimetype stamp = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
  for (const CalendarEvent& e : events) {
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(e.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_summary(e.summary.c_str()));
    icalcomponent_add_property(event, icalproperty_new_location(e.location.c_str()));
    icalcomponent_add_property(event, icalproperty_new_geo(icalgeotype{e.latitude, e.longitude}));
    for (const auto& [time, isStart] : {std::pair{e.start, true}, std::pair{e.end, false}}) {
      icalproperty* p = isStart ? icalproperty_new_dtstart(ToIcal(time)) : icalproperty_new_dtend(ToIcal(time));
      icalproperty_add_parameter(p, icalparameter_new_tzid(zone.c_str()));
      icalcomponent_add_property(event, p);
    }
    icalcomponent_add_component(calendar.get(), event);
  }
  // The returned buffer stays libical's and is reused later, so the text is copied out and not
  // freed here.
  char* text = icalcomponent_as_ical_string(calendar.get());
  if (!text) return Failure("the calendar could not be written as text");
  return std::string(text);
}

Result<void> ICalendarFile::Write(const std::filesystem::path& path, const std::vector<CalendarEvent>& events,
                                  const std::string& zone) {
  // Rendering comes before any work on disk, so a failure here leaves the folder and an existing
  // file untouched.
  auto text = Render(events, zone);
  if (!text) return Failure(text.error());
  std::error_code ec;
  // A bare file name has no parent and needs no folder. An existing folder makes the call return
  // false without an error, which is why ec is tested and not the result.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Failure("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
  return AtomicFile::Write(path, *text);
}

}  // namespace platform::storage
