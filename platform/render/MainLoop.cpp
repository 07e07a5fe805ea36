#include "platform/render/MainLoop.h"

#include <chrono>
#include <thread>

#include "platform/engine/BackgroundWork.h"

namespace platform::render {

void MainLoop::Frame() {
  const auto start = std::chrono::steady_clock::now();
  engine_.Tick(settings_.frameSeconds);
  const bool busy = BackgroundWork::InFlight() > 0;
  double realSeconds = 0;
  if (busy) {
    realSeconds = settings_.frameSeconds;
  } else if (settings_.speed > 0) {
    realSeconds = settings_.frameSeconds / settings_.speed;
  }
  const auto target = start + std::chrono::duration<double>(realSeconds);
  if (std::chrono::steady_clock::now() < target) std::this_thread::sleep_until(target);
}

void MainLoop::Advance(double seconds) {
  const double end = engine_.clock().UnscaledTime() + seconds - 1e-9;
  while (engine_.clock().UnscaledTime() < end) Frame();
}

bool MainLoop::RunUntil(const std::function<bool()>& done, double timeout) {
  const double end = engine_.clock().UnscaledTime() + timeout;
  while (!done()) {
    if (engine_.clock().UnscaledTime() >= end) return done();
    Frame();
  }
  return true;
}

}  // namespace platform::render
