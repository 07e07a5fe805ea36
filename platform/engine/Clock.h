#pragma once
// The engine's sense of time. It only moves when the main loop advances it, so tests and the
// headless runner can step it by hand or run it faster than the wall clock. The local date
// and time follow the same clock from a start instant that tests may fix.
#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
  int daysInMonth = 31;
};

class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;

  Clock();

  // Moves the clock by one frame of `dt` real seconds.
  void BeginFrame(double dt);

  double DeltaTime() const { return deltaTime_ * timeScale_; }  // scaled
  double UnscaledDeltaTime() const { return deltaTime_; }
  double Time() const { return time_; }                  // scaled seconds since start
  double UnscaledTime() const { return unscaledTime_; }  // real seconds since start
  double RealtimeSinceStartup() const { return unscaledTime_; }
  std::int64_t FrameCount() const { return frameCount_; }

  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  double FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(double s) { fixedDeltaTime_ = s > 0 ? s : fixedDeltaTime_; }

  // The device's local date and time: the start instant plus the real time elapsed.
  WallTime Now() const;
  LocalDateTime LocalNow() const;
  void SetWallClockStart(WallTime start) { wallStart_ = start; }
  static LocalDateTime ToLocal(WallTime t);

 private:
  double deltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  double timeScale_ = 1;
  double fixedDeltaTime_ = 0.02;
  std::int64_t frameCount_ = 0;
  WallTime wallStart_;
};

}  // namespace platform
