#pragma once
// The threads that run work which must not hold up a frame (decoding a picture, loading a
// file, a key-store call, a device stream), and the count of such work that a main loop
// reads to pace itself. Handles to the work are Task<T> (platform/engine/Task.h) and the web
// layer's requests; both share a WorkState with their worker.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

namespace platform {

// What a piece of background work and its handle share. The worker writes the outcome,
// then releases `done`; the handle reads the outcome only after acquiring it. Dropping the
// handle sets `cancelled`: nobody waits for the outcome any more.
struct WorkState {
  std::atomic<bool> done{false};
  std::atomic<bool> cancelled{false};
};

class BackgroundWork {
 public:
  using Job = std::function<void(std::stop_token)>;

  // Runs `job` on a worker thread: an idle one if there is one, else a new one. `stop` is
  // handed to the job and is also requested when the process ends, after which the pool
  // waits for every job; jobs that can run long must return soon after a stop request.
  // Safe from any thread.
  static void Submit(Job job, std::stop_source stop = {});

  // Counts `state` as in flight until it is done or cancelled. Safe from any thread.
  static void Track(const std::shared_ptr<const WorkState>& state);

  // Tracked work that is neither done nor cancelled: web requests, picture decodes, file
  // loads, key-store calls, settings writes. While it is above zero a main loop runs in real
  // time, so app time never runs ahead of unfinished work.
  static std::size_t InFlight();

  // Releases `state`'s done flag and wakes a main loop waiting for work to end (and any
  // thread waiting on the flag itself). Every worker ends its work this way. Any thread.
  static void MarkDone(WorkState& state);
  // How many pieces of work have ended so far. A main loop reads it before a frame and then
  // waits with it, so that work ending during the frame is not missed.
  static std::uint64_t FinishedCount();
  // Waits until FinishedCount() is no longer `seen`, or until `until`; true when work ended.
  // A main loop sleeps the rest of a frame in it, so a finished transfer is taken at once
  // rather than at the next frame.
  static bool WaitForFinish(std::uint64_t seen, std::chrono::steady_clock::time_point until);
};

}  // namespace platform
