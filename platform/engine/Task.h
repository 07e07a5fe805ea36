#pragma once
// A handle to work running off the main thread, shaped like a web request: the work writes
// its outcome into state shared with the handle and then releases a done flag; the main
// thread polls IsDone() (a routine waits with WaitUntil) and then reads the outcome.
// Dropping the handle asks the work to stop (through its stop token, for work that looks)
// and lets it finish on its own: no thread ever waits for a dropped handle, and the work
// never writes into anything but the shared state.
//
//   auto load = Task<Picture>::Start([path] { return Load(path); });
//   co_await WaitUntil([&load] { return load.IsDone(); });
//   Picture picture = load.Take();
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "platform/engine/BackgroundWork.h"

namespace platform {

template <class T>
class Task {
  static_assert(!std::is_reference_v<T>, "a task hands over a value");

 public:
  Task() = default;  // no work behind it: never done
  ~Task() { Drop(); }
  Task(Task&& other) noexcept : state_(std::move(other.state_)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  // Starts `work` now. It is called as work(std::stop_token) or work() and returns T. The
  // main loop counts it as in flight until it is done or dropped.
  template <class Work>
  static Task Start(Work work) {
    return Launch(std::move(work), /*awaited=*/true);
  }
  // The same for long-lived work that a main loop does not wait for, such as a device
  // stream that runs until it is stopped.
  template <class Work>
  static Task StartService(Work work) {
    return Launch(std::move(work), /*awaited=*/false);
  }

  bool Valid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->done.load(std::memory_order_acquire); }

  // The outcome, once IsDone(). Take() hands it over and empties the handle.
  template <class U = T>
  requires(!std::is_void_v<U>) const U& Value() const { return *state_->value; }
  template <class U = T>
  requires(!std::is_void_v<U>) U Take() {
    U value = std::move(*state_->value);
    state_.reset();
    return value;
  }

  // Blocks until the work is done. Never on a frame: for shutdown paths and tests.
  void Wait() const {
    if (state_) state_->done.wait(false, std::memory_order_acquire);
  }

  // Asks the work to stop and lets go of it, as dropping the handle does.
  void Cancel() { Drop(); }

 private:
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct State : WorkState {
    std::optional<Stored> value;
    std::stop_source stop;
  };

  template <class Work>
  static Task Launch(Work work, bool awaited) {
    Task task;
    task.state_ = std::make_shared<State>();
    if (awaited) BackgroundWork::Track(task.state_);
    BackgroundWork::Submit(
        [state = task.state_, work = std::move(work)](std::stop_token stop) mutable {
          if constexpr (std::is_void_v<T>) {
            Call(work, stop);
            state->value.emplace(true);
          } else {
            state->value.emplace(Call(work, stop));
          }
          BackgroundWork::MarkDone(*state);
        },
        task.state_->stop);
    return task;
  }

  template <class Work>
  static decltype(auto) Call(Work& work, std::stop_token stop) {
    if constexpr (std::is_invocable_v<Work&, std::stop_token>) {
      return work(std::move(stop));
    } else {
      return work();
    }
  }

  void Drop() {
    if (!state_) return;
    state_->cancelled.store(true, std::memory_order_release);
    state_->stop.request_stop();
    state_.reset();
  }

  std::shared_ptr<State> state_;
};

}  // namespace platform
