/*
 * Turns calendar text into plain structs that a test can compare field by field. ParseCalendar
 * lets libical build its component tree, walks the zones and then the events, copies out what it
 * finds and frees the tree before returning. Text that is not a single calendar comes back with
 * parsed false and everything else at its default.
 */
#pragma once
// Reads an iCalendar text back with libical, as a desktop calendar would import it.
#include <libical/ical.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform::storage::testing {

// A property missing from the event leaves its field at the default: an empty string, 0, or a
// zeroed time.
struct ParsedEvent {
  std::string uid, summary, location;
  double latitude = 0, longitude = 0;
  std::string startZone, endZone;  // the TZID parameters
  icaltimetype start{}, end{};
};

struct ParsedCalendar {
  bool parsed = false;
  std::string version;
  std::vector<std::string> zones;  // TZIDs of the VTIMEZONE components
  std::vector<ParsedEvent> events;
  int errors = 0;  // X-LIC-ERROR properties libical added while reading
};

// Gives an empty string both for a missing property and for one without a TZID, as with UTC times.
inline std::string TzidOf(icalproperty* p) {
  icalparameter* tz = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
  return tz ? icalparameter_get_tzid(tz) : "";
}

inline ParsedCalendar ParseCalendar(const std::string& text) {
  ParsedCalendar out;
  icalcomponent* root = icalparser_parse_string(text.c_str());
  // The parser may return null or some other kind of component; the latter still has to be freed.
  if (!root || icalcomponent_isa(root) != ICAL_VCALENDAR_COMPONENT) {
    if (root) icalcomponent_free(root);
    return out;
  }
  out.parsed = true;
  out.errors = icalcomponent_count_errors(root);
  if (icalproperty* v = icalcomponent_get_first_property(root, ICAL_VERSION_PROPERTY))
    out.version = icalproperty_get_version(v);
  // The walk's position is kept inside root, so the next call takes root and not z, and two such
  // walks over one root must not be nested.
  for (icalcomponent* z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
       z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
    if (icalproperty* id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))
      out.zones.emplace_back(icalproperty_get_tzid(id));
  for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
    ParsedEvent ev;
    // These getters return null for an absent property, which must not be assigned to a
    // std::string.
    if (const char* s = icalcomponent_get_uid(e)) ev.uid = s;
    if (const char* s = icalcomponent_get_summary(e)) ev.summary = s;
    if (const char* s = icalcomponent_get_location(e)) ev.location = s;
    if (icalproperty* geo = icalcomponent_get_first_property(e, ICAL_GEO_PROPERTY)) {
      const icalgeotype g = icalproperty_get_geo(geo);
      ev.latitude = g.lat;
      ev.longitude = g.lon;
    }
    icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
    icalproperty* end = icalcomponent_get_first_property(e, ICAL_DTEND_PROPERTY);
    if (start) ev.start = icalproperty_get_dtstart(start);
    if (end) ev.end = icalproperty_get_dtend(end);
    ev.startZone = TzidOf(start);
    ev.endZone = TzidOf(end);
    out.events.push_back(ev);
  }
  // The strings libical returned belong to this tree, so it may go only after they are copied.
  icalcomponent_free(root);
  return out;
}

inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace platform::storage::testing
