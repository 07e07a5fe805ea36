#pragma once
// Drives an engine frame by frame. App time may run faster than the wall clock (a minute of
// app time need not take a minute), except while background work is in flight (web requests,
// picture decodes, file loads, key-store calls): then frames are paced in real time, so work
// that takes 50 ms real also takes 50 ms of app time and no time-out of the app fires early.
// A frame waiting on work ends as soon as some of it finishes, and the next frame advances app
// time by the real time that passed, so answers are taken at once and app time still keeps to
// the wall clock.
#include <chrono>
#include <functional>

#include "platform/engine/Engine.h"

namespace platform::render {

struct MainLoopSettings {
  double frameSeconds = 1.0 / 30;  // app time per frame
  double speed = 1;                // app seconds per real second while idle; 0 = as fast as possible
};

class MainLoop {
 public:
  MainLoop(Engine& engine, MainLoopSettings settings) : engine_(engine), settings_(settings) {}

  void Frame();
  // Runs frames until `seconds` of app time have passed.
  void Advance(double seconds);
  // Runs frames until `done()` holds or `timeout` seconds of app time pass; answers done().
  bool RunUntil(const std::function<bool()>& done, double timeout);

  Engine& engine() { return engine_; }

 private:
  Engine& engine_;
  MainLoopSettings settings_;
  // Whether the last frame was cut short by work ending, and when it began.
  bool cutShort_ = false;
  std::chrono::steady_clock::time_point lastStart_;
};

}  // namespace platform::render
