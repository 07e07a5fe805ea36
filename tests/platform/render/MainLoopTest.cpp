#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/Task.h"
#include "platform/render/MainLoop.h"

namespace platform::render {
namespace {

using namespace std::chrono_literals;

// As fast as possible, app time would race through a second in a few microseconds; work in
// flight that is not a web request holds it to real time, so the wait does not time out.
TEST(MainLoopTest, AppTimeWaitsForBackgroundWorkAtFullSpeed) {
  Engine engine;
  MainLoop loop(engine, MainLoopSettings{1.0 / 30, 0});
  auto work = Task<int>::Start([] {
    std::this_thread::sleep_for(200ms);
    return 1;
  });
  EXPECT_TRUE(loop.RunUntil([&work] { return work.IsDone(); }, 30.0));
  EXPECT_GE(engine.clock().UnscaledTime(), 0.15);
}

TEST(MainLoopTest, IdleAppTimeRunsAheadOfTheWallClock) {
  Engine engine;
  MainLoop loop(engine, MainLoopSettings{1.0 / 30, 0});
  const auto start = std::chrono::steady_clock::now();
  loop.Advance(60);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

// A frame that waits on work in flight ends when the work does, not when its time is up: the
// answer is taken at once. With ten-second frames, a frame cut short by work ending after a
// few milliseconds cannot be mistaken for one that ran its course.
TEST(MainLoopTest, WorkEndingCutsTheFrameShort) {
  Engine engine;
  MainLoop loop(engine, MainLoopSettings{10, 0});
  auto work = Task<int>::Start([] {
    std::this_thread::sleep_for(20ms);
    return 1;
  });
  const auto start = std::chrono::steady_clock::now();
  loop.Frame();
  EXPECT_TRUE(work.IsDone());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The next frame moves app time by the real time the short frame took, not ten seconds.
  const double before = engine.clock().UnscaledTime();
  loop.Frame();
  EXPECT_LT(engine.clock().UnscaledTime() - before, 5);
}

}  // namespace
}  // namespace platform::render
