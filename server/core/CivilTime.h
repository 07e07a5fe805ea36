#pragma once
// Local calendar dates and times as the booking and check-in rules count them: whole days
// and minutes on a proleptic Gregorian calendar, free of time-zone arithmetic once converted.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"

namespace server {

struct CivilDateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// The calendar date and clock of `when` in the deployment's day zone: the process's time zone,
// which UseDayZone sets for the whole process. Days, slots and the texts people read use it.
CivilDateTime ToLocal(std::chrono::system_clock::time_point when);
// The calendar date and clock of `when` in UTC: instants that servers compare with each other
// (a reset link's expiry) are stored this way, so no server's own zone enters them.
CivilDateTime ToUtc(std::chrono::system_clock::time_point when);

// Makes `zoneName` ("UTC" or a tz database name such as "Europe/Berlin") the zone of
// ToLocal for this process. Every server on one database must count days in one zone, so an
// operator names it instead of leaving it to each machine's TZ. Call before any thread starts
// (it sets TZ); a failure for a name the tz database does not hold.
platform::Result<void> UseDayZone(const std::string& zoneName);

// Days since 1970-01-01 of a calendar date (months 1..12); valid for any year.
int64_t DaysFromCivil(int year, int month, int day);
CivilDateTime CivilFromMinutes(int64_t minutesSinceEpoch);
int64_t MinutesSinceEpoch(const CivilDateTime& t);
bool IsValidDate(int year, int month, int day);

std::string FormatDate(const CivilDateTime& t);      // 2026-03-07
std::string FormatDateTime(const CivilDateTime& t);  // 2026-03-07 14:30:00
std::string FormatClock(const CivilDateTime& t);     // 09:30
std::string WeekdayName(const CivilDateTime& t);     // Saturday

// "2020-5-7" or "2020-05-07": a real calendar date.
std::optional<CivilDateTime> ParseDate(std::string_view text);
// "9:30", "09:30", "24:00": minutes after the date's midnight (0..1439 plus the hour 24).
std::optional<int> ParseClockMinutes(std::string_view text);

}  // namespace server
