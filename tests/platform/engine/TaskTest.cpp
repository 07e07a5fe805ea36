/*
 * Starts work on other threads and follows it through its Task handle: poll or wait until it is
 * done, then read the value in place or take it out. Taking or cancelling leaves the handle
 * invalid, and dropping it asks the work to stop without waiting. BackgroundWork::InFlight is a
 * count shared by the whole process, so the tests that read it depend on earlier handles being
 * finished or gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Task.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Polls as a frame would, bounded by the wall clock.
template <class T>
bool PollUntilDone(const Task<T>& task, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!task.IsDone()) {
    // Gives up with false, so that stuck work fails the test instead of hanging it.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TaskTest, HandsItsValueToThePoller) {
  auto task = Task<std::string>::Start([] { return std::string(1000, 'x'); });
  ASSERT_TRUE(PollUntilDone(task));
  // Value() has to come before Take(), which empties the handle.
  EXPECT_EQ(task.Value().size(), 1000u);
  EXPECT_EQ(task.Take(), std::string(1000, 'x'));
  EXPECT_FALSE(task.Valid());

  Task<std::string> none;
  EXPECT_FALSE(none.Valid());
  EXPECT_FALSE(none.IsDone());
  none.Wait();  // nothing behind it: returns at once
}

TEST(TaskTest, VoidWorkAndWorkThatTakesAStopToken) {
  std::atomic<int> ran{0};
  auto plain = Task<void>::Start([&ran] { ++ran; });
  // Nobody requests a stop, so the work returns 7; -1 would mean the token was already set at the
  // start.
  auto stoppable = Task<int>::Start([](std::stop_token stop) { return stop.stop_requested() ? -1 : 7; });
  plain.Wait();
  stoppable.Wait();
  EXPECT_TRUE(plain.IsDone());
  EXPECT_EQ(ran.load(), 1);
  EXPECT_EQ(stoppable.Take(), 7);
}

TEST(TaskTest, DroppingAHandleAsksTheWorkToStopWithoutWaitingForIt) {
  std::promise<void> started;
  std::promise<bool> ended;
  auto endedFuture = ended.get_future();
  {
    auto task = Task<int>::Start([&started, &ended](std::stop_token stop) {
      started.set_value();
      // The limit lets the thread end even if the request never arrives; it then reports false
      // through ended.
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (!stop.stop_requested() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(1ms);
      ended.set_value(stop.stop_requested());
      return 1;
    });
    // Makes sure the work is inside its loop before the handle goes, so the drop meets running
    // work.
    started.get_future().wait();
    EXPECT_EQ(BackgroundWork::InFlight(), 1u);
  }
  // The handle is gone: it no longer counts, and the work saw the request and ended.
  EXPECT_EQ(BackgroundWork::InFlight(), 0u);
  ASSERT_EQ(endedFuture.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(endedFuture.get());
}

TEST(TaskTest, InFlightCountsAwaitedWorkUntilItIsDoneButNotServices) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The gate is captured by value: each copy of a shared_future can be waited on, and the closure
  // keeps its own.
  auto awaited = Task<int>::Start([gate] {
    gate.wait();
    return 1;
  });
  auto service = Task<void>::StartService([](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
  });
  // Two pieces of work are running here, but the service is left out of the count.
  EXPECT_EQ(BackgroundWork::InFlight(), 1u);
  release.set_value();
  awaited.Wait();
  EXPECT_EQ(BackgroundWork::InFlight(), 0u);
  service.Cancel();
  EXPECT_FALSE(service.Valid());
}

// Many handles taken, moved and dropped while their work ends on other threads: the kind of
// hand-over a sanitizer run checks for races and use after free.
TEST(TaskTest, ManyHandlesTakenMovedAndDroppedWhileTheirWorkEnds) {
  std::vector<Task<std::vector<int>>> tasks;
  for (int i = 0; i < 64; ++i) {
    tasks.push_back(Task<std::vector<int>>::Start([i] { return std::vector<int>(1000, i); }));
  }
  // The index modulo 3 decides a handle's fate: 0 is dropped (22 handles), 1 is moved and taken, 2
  // is waited on and read in place (21 each). Each vector is filled with its own index, so a
  // mixed-up result would show.
  for (int i = 0; i < 64; i += 3) tasks[static_cast<std::size_t>(i)] = {};  // dropped, maybe mid-work
  for (std::size_t i = 1; i < tasks.size(); i += 3) {
    Task<std::vector<int>> moved = std::move(tasks[i]);
    ASSERT_TRUE(PollUntilDone(moved));
    EXPECT_EQ(moved.Take(), std::vector<int>(1000, static_cast<int>(i)));
  }
  for (std::size_t i = 2; i < tasks.size(); i += 3) {
    tasks[i].Wait();
    EXPECT_EQ(tasks[i].Value().front(), static_cast<int>(i));
  }
  tasks.clear();
  EXPECT_EQ(BackgroundWork::InFlight(), 0u);
}

}  // namespace
}  // namespace platform
