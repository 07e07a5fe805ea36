#include "platform/render/MainLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/engine/BackgroundWork.h"

namespace platform::render {

void MainLoop::Frame() {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t finished = BackgroundWork::FinishedCount();
  double appSeconds = settings_.frameSeconds;
  // After a frame cut short, app time moves by the real time that passed, not a whole frame.
  if (cutShort_) appSeconds = std::min(appSeconds, std::chrono::duration<double>(start - lastStart_).count());
  cutShort_ = false;
  lastStart_ = start;
  engine_.Tick(appSeconds);
  const bool busy = BackgroundWork::InFlight() > 0;
  double realSeconds = 0;
  if (busy) {
    realSeconds = settings_.frameSeconds;
  } else if (settings_.speed > 0) {
    realSeconds = settings_.frameSeconds / settings_.speed;
  }
  const auto target = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(realSeconds));
  if (std::chrono::steady_clock::now() >= target) return;
  if (busy) {
    // Work ending cuts the frame short: its answer is taken by the next frame, at once.
    cutShort_ = BackgroundWork::WaitForFinish(finished, target);
  } else {
    std::this_thread::sleep_until(target);
  }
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
