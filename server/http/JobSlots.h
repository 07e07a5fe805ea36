#pragma once
// A small pool for one kind of slow work (password hashing, geocoding): at most `running`
// jobs run at once and at most `waiting` more wait for a turn; a job past that is refused at
// once, so that a flood of one kind ties up a bounded number of request threads and the rest
// go on serving everything else. A job runs on the thread that brings it, which blocks on
// it either way.
#include <condition_variable>
#include <mutex>
#include <utility>

namespace server {

// Thrown by work that found its pool full; the request is answered 503.
struct ServerBusy {};

class JobSlots {
 public:
  JobSlots(int running, int waiting) : running_(running < 1 ? 1 : running), waiting_(waiting < 0 ? 0 : waiting) {}
  JobSlots(const JobSlots&) = delete;
  JobSlots& operator=(const JobSlots&) = delete;

  // Runs `job` once a slot is free; false, without running it, when the queue is full.
  template <class Job>
  bool Run(Job&& job) {
    {
      std::unique_lock lock(mutex_);
      if (busy_ >= running_ && queued_ >= waiting_) return false;
      ++queued_;
      freed_.wait(lock, [this] { return busy_ < running_; });
      --queued_;
      ++busy_;
    }
    struct Done {
      JobSlots* slots;
      ~Done() {
        {
          std::lock_guard lock(slots->mutex_);
          --slots->busy_;
        }
        slots->freed_.notify_one();
      }
    } done{this};
    std::forward<Job>(job)();
    return true;
  }

  // Jobs waiting for a turn now.
  int Waiting() {
    std::lock_guard lock(mutex_);
    return queued_;
  }

  // Runs `job`, or throws ServerBusy when the queue is full.
  template <class Job>
  void RunOrThrow(Job&& job) {
    if (!Run(std::forward<Job>(job))) throw ServerBusy{};
  }

 private:
  const int running_;
  const int waiting_;
  int busy_ = 0;
  int queued_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
};

}  // namespace server
