#pragma once
// A wall-clock instant given as the machine's local date and time, for tests that fix the
// app's clock (platform::Clock::SetWallClockStart) at a moment of the day.
#include <chrono>
#include <ctime>

#include "platform/engine/Clock.h"

namespace testsupport {

inline platform::Clock::WallTime LocalAt(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

}  // namespace testsupport
