#pragma once
// A picture being loaded off the main thread: the main loop polls Ready() (a routine can
// wait on it) and then takes the result on the main thread. Dropping the handle waits for
// the load to end, so no thread outlives it.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/gallery/ImageLoadResult.h"

namespace platform::gallery {

class PendingImage {
 public:
  PendingImage() = default;  // no load behind it: never ready
  template <class Load>
  explicit PendingImage(Load&& load) : state_(std::make_shared<State>()) {
    worker_ = std::thread([state = state_, load = std::forward<Load>(load)]() mutable {
      ImageLoadResult result = load();
      std::lock_guard lock(state->mutex);
      state->result = std::move(result);
      state->ready.store(true, std::memory_order_release);
    });
  }
  ~PendingImage();
  PendingImage(PendingImage&&) noexcept;
  PendingImage& operator=(PendingImage&&) noexcept;
  PendingImage(const PendingImage&) = delete;
  PendingImage& operator=(const PendingImage&) = delete;

  bool Valid() const { return state_ != nullptr; }
  bool Ready() const { return state_ && state_->ready.load(std::memory_order_acquire); }
  // The result, once; waits for the load if it has not ended yet. An empty handle, or a
  // second call, gives a result without texture.
  ImageLoadResult Take();

 private:
  struct State {
    std::mutex mutex;
    std::atomic<bool> ready{false};
    ImageLoadResult result;
  };

  void Join();

  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace platform::gallery
