#pragma once
// Routines: C++20 coroutines that a component starts and the main loop resumes on the main
// thread. A routine suspends on one of the waits below; the engine checks the wait once per
// frame (end-of-frame waits at the end of the frame) and resumes the routine when it holds.
// A wait never completes in the frame it was set, so `co_await NextFrame{}` really skips one.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace platform {

enum class WaitKind { None, NextFrame, EndOfFrame, ScaledSeconds, RealSeconds, Predicate };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double seconds = 0;  // the asked delay, turned into `until` by the scheduler
  double until = -1;   // clock value at which a timed wait ends; < 0 until scheduled
  std::int64_t setInFrame = -1;
  std::function<bool()> predicate;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    WaitState wait;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  Handle handle() const { return handle_; }
  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(state); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// co_await WaitForSeconds(2): two seconds of scaled game time.
inline detail::WaitAwaiter WaitForSeconds(double s) { return {WaitState{WaitKind::ScaledSeconds, s, -1, -1, {}}}; }
// co_await WaitForSecondsRealtime(2): two seconds that ignore the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(double s) {
  return {WaitState{WaitKind::RealSeconds, s, -1, -1, {}}};
}
inline detail::WaitAwaiter NextFrame() { return {WaitState{WaitKind::NextFrame, 0, -1, -1, {}}}; }
inline detail::WaitAwaiter EndOfFrame() { return {WaitState{WaitKind::EndOfFrame, 0, -1, -1, {}}}; }
// co_await WaitUntil(pred): resumes in the first later frame in which pred() holds. This is
// also how a routine waits for a web request or a task: WaitUntil([&] { return r->IsDone(); }).
inline detail::WaitAwaiter WaitUntil(std::function<bool()> pred) {
  return {WaitState{WaitKind::Predicate, 0, -1, -1, std::move(pred)}};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> pred) {
  return WaitUntil([p = std::move(pred)] { return !p(); });
}

// Identifies one started routine for StopCoroutine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace platform
