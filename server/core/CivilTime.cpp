/*
 * Converts between clock instants, calendar dates and their text. DaysFromCivil and
 * CivilFromMinutes do the calendar in plain integers, independent of any time zone, and the other
 * date functions build on the first; ToLocal alone depends on the zone that UseDayZone sets for
 * the whole process. Parsers answer malformed text with nullopt and do not correct it.
 */
#include "server/core/CivilTime.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/engine/NumberText.h"

namespace server {
namespace {

std::optional<int> ParseSmallNumber(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars accepts a minus sign, so "-5" gets this far and is refused here.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return value;
}

// C++ division rounds towards zero, but dates before the epoch need rounding down: -1 / 1440 is 0
// with a remainder, the signs differ, and the result becomes -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

CivilDateTime ToLocal(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return CivilDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

CivilDateTime ToUtc(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return CivilDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

platform::Result<void> UseDayZone(const std::string& zoneName) {
  // glibc reads an unknown name as UTC without a word, so the name is checked against the
  // tz database first; relative names only, and none that climbs out of its folder.
  bool plain =
      !zoneName.empty() && zoneName.size() <= 64 && zoneName.front() != '/' && zoneName.find("..") == std::string::npos;
  for (char c : zoneName) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
          c == '+' || c == '-')) {
      plain = false;
    }
  }
  std::error_code ec;
  // UTC is let through without a file, so it works on a machine that has no tz database. The error
  // code overload reports a failed lookup as false instead of throwing.
  if (!plain || (zoneName != "UTC" && !std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zoneName, ec))) {
    return platform::Failure("unknown time zone \"" + zoneName +
                             "\" (a name from /usr/share/zoneinfo, such as Europe/Berlin, or UTC)");
  }
  // The leading colon makes glibc read the zone file of that name.
  if (::setenv("TZ", (":" + zoneName).c_str(), 1) != 0) {
    return platform::Failure("the time zone could not be set");
  }
  ::tzset();
  return {};
}

int64_t DaysFromCivil(int year, int month, int day) {
  // Howard Hinnant's days_from_civil.
  int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  int64_t era = FloorDiv(y, 400);
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDateTime CivilFromMinutes(int64_t minutesSinceEpoch) {
  // Minute -1 gives day -1 and minute 1439, which is 1969-12-31 23:59.
  int64_t days = FloorDiv(minutesSinceEpoch, 1440);
  int64_t minuteOfDay = minutesSinceEpoch - days * 1440;
  int64_t z = days + 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp 10 and 11 are January and February, which belong to the next calendar year; the line below
  // adds it.
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return CivilDateTime{static_cast<int>(y),
                       static_cast<int>(m),
                       static_cast<int>(d),
                       static_cast<int>(minuteOfDay / 60),
                       static_cast<int>(minuteOfDay % 60),
                       0};
}

int64_t MinutesSinceEpoch(const CivilDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 1440 + int64_t{t.hour} * 60 + t.minute;
}

bool IsValidDate(int year, int month, int day) {
  // The month must be in range before it indexes the table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int limit = kDays[static_cast<size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
  return day <= limit;
}

std::string FormatDate(const CivilDateTime& t) {
  return platform::IntText(t.year, 4) + "-" + platform::IntText(t.month, 2) + "-" + platform::IntText(t.day, 2);
}

std::string FormatDateTime(const CivilDateTime& t) {
  return FormatDate(t) + " " + platform::IntText(t.hour, 2) + ":" + platform::IntText(t.minute, 2) + ":" +
         platform::IntText(t.second, 2);
}

std::string FormatClock(const CivilDateTime& t) {
  return platform::IntText(t.hour, 2) + ":" + platform::IntText(t.minute, 2);
}

std::string WeekdayName(const CivilDateTime& t) {
  // Starts with Thursday because day 0, 1970-01-01, was one. The day before has remainder -1,
  // which becomes 6, Wednesday.
  static constexpr std::array<const char*, 7> kNames = {"Thursday", "Friday",  "Saturday", "Sunday",
                                                        "Monday",   "Tuesday", "Wednesday"};
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  int64_t index = days % 7;
  if (index < 0) index += 7;
  return kNames[static_cast<size_t>(index)];
}

std::optional<CivilDateTime> ParseDate(std::string_view text) {
  size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // Leading zeros are optional, and a short year is taken literally: "24-5-1" is the year 24.
  auto year = ParseSmallNumber(text.substr(0, first), 4);
  auto month = ParseSmallNumber(text.substr(first + 1, second - first - 1), 2);
  auto day = ParseSmallNumber(text.substr(second + 1), 2);
  if (!year || !month || !day || !IsValidDate(*year, *month, *day)) return std::nullopt;
  return CivilDateTime{*year, *month, *day, 0, 0, 0};
}

std::optional<int> ParseClockMinutes(std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto hour = ParseSmallNumber(text.substr(0, colon), 2);
  auto minute = ParseSmallNumber(text.substr(colon + 1), 2);
  // Hour 24 passes with any minute, so results run from 0 to 1499: "24:00" gives 1440, the end of
  // the day.
  if (!hour || !minute || *hour > 24 || *minute > 59) return std::nullopt;
  return *hour * 60 + *minute;
}

}  // namespace server
