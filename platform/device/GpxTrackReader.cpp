/*
 * Turns GPX text into track points in one expat pass, then settles their times. Read passes a
 * State to the callbacks as user data: OnStart opens a point at a trkpt and notes which child is
 * open, OnText gathers that child's characters, and OnEnd parses them and keeps or drops the
 * point. One unreadable value costs only its own point, which is counted as skipped, while
 * malformed XML fails the whole read.
 */
#include "platform/device/GpxTrackReader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace platform::device {
namespace {

// The parser does no namespace processing, so names keep their prefix: "gpx:trkpt" becomes "trkpt"
// here. The view points into expat's string and must not outlive the callback.
std::string_view LocalName(const XML_Char* name) {
  std::string_view n(name);
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front()) != nullptr) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back()) != nullptr) s.remove_suffix(1);
  return s;
}

// from_chars skips no blanks and stops at the first character it cannot use, so the text is
// trimmed and its end must be reached: " 12.5 " gives 12.5, "12.5m" nothing. It also reads "inf"
// and "nan", hence the finite test.
std::optional<double> ParseDecimal(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Succeeds only if the number fills the whole field: "1:" read as two digits fails, though out may
// then already hold 1.
bool ParseDigits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  const auto [end, ec] = std::from_chars(s.data() + pos, s.data() + pos + count, out);
  return ec == std::errc{} && end == s.data() + pos + count;
}

// Lives for one Read. The flags and the kept points grow together, so the same index means the
// same point. child refers to string literals, not to expat's buffers, and so stays valid between
// callbacks.
struct State {
  XML_Parser parser = nullptr;
  TrackReading result;
  bool inPoint = false;
  bool pointOk = false;
  LocationFix point;
  bool pointHasTime = false;
  std::string text;  // character data of the current child element
  int childDepth = 0;
  std::string_view child;
  std::vector<bool> timedFlags;  // per kept point: did it carry a time
  bool anyTime = false;
  bool anyUntimed = false;
};

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attrs) {
  auto& s = *static_cast<State*>(user);
  const std::string_view local = LocalName(name);
  if (!s.inPoint) {
    if (local != "trkpt") return;
    s.inPoint = true;
    s.pointOk = true;
    s.pointHasTime = false;
    s.point = {};
    std::optional<double> lat;
    std::optional<double> lon;
    // attrs alternates names and values and ends with a null pointer; a missing or unreadable
    // attribute leaves its optional empty.
    for (int i = 0; attrs[i] != nullptr; i += 2) {
      if (std::string_view(attrs[i]) == "lat") lat = ParseDecimal(attrs[i + 1]);
      if (std::string_view(attrs[i]) == "lon") lon = ParseDecimal(attrs[i + 1]);
    }
    if (!lat || !lon || std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0) {
      // The point stays open although it is lost, so its end tag is still matched and counts it
      // once.
      s.pointOk = false;
    } else {
      s.point.latitude = *lat;
      s.point.longitude = *lon;
    }
    return;
  }
  // Depth counts every element inside a point, so an ele nested in another child has depth 2 and
  // is not taken for the point's own.
  ++s.childDepth;
  if (s.childDepth == 1) {
    s.text.clear();
    if (local == "ele")
      s.child = "ele";
    else if (local == "time")
      s.child = "time";
    else if (local == "hdop")
      s.child = "hdop";
    else
      s.child = {};
  }
}

void XMLCALL OnText(void* user, const XML_Char* data, int len) {
  auto& s = *static_cast<State*>(user);
  // expat may deliver one text in several pieces, so they are appended. The size is tested before
  // appending, so the last piece can carry the text past 256 characters.
  if (s.inPoint && s.childDepth == 1 && !s.child.empty() && s.text.size() < 256) {
    s.text.append(data, static_cast<std::size_t>(len));
  }
}

void XMLCALL OnEnd(void* user, const XML_Char* name) {
  auto& s = *static_cast<State*>(user);
  if (!s.inPoint) return;
  if (s.childDepth > 0) {
    if (s.childDepth == 1 && !s.child.empty()) {
      if (s.child == "ele") {
        // An empty element fails to parse as well, so it drops the point, whereas a missing one
        // leaves the default.
        if (auto v = ParseDecimal(s.text))
          s.point.altitude = *v;
        else
          s.pointOk = false;
      } else if (s.child == "hdop") {
        if (auto v = ParseDecimal(s.text); v && *v >= 0) {
          s.point.horizontalAccuracy = *v * kNominalRangeErrorMeters;
        } else {
          s.pointOk = false;
        }
      } else if (s.child == "time") {
        if (auto t = GpxTrackReader::ParseTime(s.text)) {
          s.point.timestamp = *t;
          s.pointHasTime = true;
        } else {
          s.pointOk = false;
        }
      }
      s.child = {};
    }
    --s.childDepth;
    return;
  }
  if (LocalName(name) != "trkpt") return;
  s.inPoint = false;
  if (!s.pointOk) {
    ++s.result.skipped;
    return;
  }
  (s.pointHasTime ? s.anyTime : s.anyUntimed) = true;
  s.timedFlags.push_back(s.pointHasTime);
  s.result.track.points.push_back(s.point);
}

}  // namespace

std::optional<double> GpxTrackReader::ParseTime(std::string_view text) {
  const std::string_view t = Trim(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length test comes first because the fixed positions after it are indexed directly.
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't') || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  if (!ParseDigits(t, 0, 4, year) || !ParseDigits(t, 5, 2, month) || !ParseDigits(t, 8, 2, day) ||
      !ParseDigits(t, 11, 2, hour) || !ParseDigits(t, 14, 2, minute) || !ParseDigits(t, 17, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // Second 60 admits a leap second, which gets the same number as the midnight after it.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t i = 19;
  double fraction = 0.0;
  if (i < t.size() && t[i] == '.') {
    const std::size_t start = i;
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == start + 1) return std::nullopt;
    // The digits keep their dot and gain a leading zero, so ".25" is parsed as "0.25".
    std::string digits("0");
    digits.append(t.substr(start, i - start));
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    if (ec != std::errc{}) return std::nullopt;
  }
  int offsetSeconds = 0;
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
    ++i;
  } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    int oh = 0, om = 0;
    if (i + 6 != t.size() || t[i + 3] != ':' || !ParseDigits(t, i + 1, 2, oh) || !ParseDigits(t, i + 4, 2, om) ||
        oh > 23 || om > 59) {
      return std::nullopt;
    }
    // The offset is how far local time is ahead of UTC and is subtracted below: 12:00 at "+02:00"
    // gives 7200 seconds and so 10:00 UTC.
    offsetSeconds = (t[i] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    i += 6;
  }
  // No zone designator: GPX times are UTC by definition.
  if (i != t.size()) return std::nullopt;
  // For 2024-03-01T10:00:00Z this is 19783 days, and 19783 * 86400 + 36000 = 1709287200.
  const auto days = std::chrono::sys_days(date).time_since_epoch().count();
  return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + fraction - offsetSeconds;
}

Result<TrackReading> GpxTrackReader::Read(std::string_view xml) {
  State s;
  s.parser = XML_ParserCreate("UTF-8");
  if (s.parser == nullptr) return Failure("out of memory");
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(s.parser, OnText);
  // No external entities are ever loaded (expat does not fetch them without a handler).
  const int chunk = static_cast<int>(std::min<std::size_t>(xml.size(), 1u << 30));
  if (XML_Parse(s.parser, xml.data(), chunk, XML_TRUE) == XML_STATUS_ERROR) {
    // The position and the error code belong to the parser, so the message is built before it is
    // freed.
    std::string fault = "line " + std::to_string(XML_GetCurrentLineNumber(s.parser)) + ": " +
                        XML_ErrorString(XML_GetErrorCode(s.parser));
    XML_ParserFree(s.parser);
    return Failure(std::move(fault));
  }
  XML_ParserFree(s.parser);

  TrackReading result = std::move(s.result);
  std::vector<LocationFix>& points = result.track.points;
  if (s.anyTime && s.anyUntimed) {
    // A track that mixes timed and untimed points cannot be replayed by its times: keep the
    // timed ones only.
    std::vector<LocationFix> timed;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (s.timedFlags[i]) timed.push_back(points[i]);
    }
    result.skipped += points.size() - timed.size();
    points = std::move(timed);
  }
  result.track.timed = s.anyTime;
  if (!result.track.timed) {
    // Untimed points are placed one second apart, starting at 0.
    for (std::size_t i = 0; i < points.size(); ++i) points[i].timestamp = static_cast<double>(i);
  }
  // Times may repeat but never step back: 10, 8, 12 becomes 10, 10, 12.
  for (std::size_t i = 1; i < points.size(); ++i) {
    points[i].timestamp = std::max(points[i].timestamp, points[i - 1].timestamp);
  }
  if (points.empty()) return Failure("no usable track point");
  return result;
}

}  // namespace platform::device
