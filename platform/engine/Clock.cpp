/*
 * Keeps two running totals, real and scaled seconds, which move only in BeginFrame, and derives
 * the calendar date from the real one, so a time scale of 0 stops scaled time while the date runs
 * on.
 */
#include "platform/engine/Clock.h"

#include <ctime>

namespace platform {

Clock::Clock() : wallStart_(std::chrono::system_clock::now()) {}

void Clock::BeginFrame(double dt) {
  if (dt < 0) dt = 0;
  deltaTime_ = dt;
  unscaledTime_ += dt;
  // Uses the scale in force now for the whole frame: dt 0.02 at scale 0.5 adds 0.01.
  time_ += dt * timeScale_;
  ++frameCount_;
}

Clock::WallTime Clock::Now() const {
  return wallStart_ +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(unscaledTime_));
}

LocalDateTime Clock::LocalNow() const { return ToLocal(Now()); }

LocalDateTime Clock::ToLocal(WallTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  LocalDateTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.dayOfWeek = tm.tm_wday;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (out.year % 4 == 0 && out.year % 100 != 0) || out.year % 400 == 0;
  // tm_mon counts from 0, so 1 is February.
  out.daysInMonth = kDays[tm.tm_mon] + (tm.tm_mon == 1 && leap ? 1 : 0);
  return out;
}

}  // namespace platform
