#pragma once
// Driving an engine in tests that wait on real I/O: frames until a condition holds, bounded
// by the wall clock (never by a frame count, which a loaded machine runs through too fast).
#include <chrono>
#include <functional>
#include <thread>

#include "platform/engine/Engine.h"

namespace testsupport {

inline bool RunFramesUntil(platform::Engine& engine, const std::function<bool()>& done, double seconds,
                           double frame = 1.0 / 60) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine.Tick(frame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
