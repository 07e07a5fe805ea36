#include "platform/engine/BackgroundWork.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Constant-initialized and trivially destroyed, so both can be read while other statics are
// being destroyed: a network thread may still hand work over after the pool has gone.
std::mutex gLifetimeMutex;
bool gPoolGone = false;

// Work ended so far, and the wait a main loop sleeps in. The condition variable is made once
// and never destroyed: a worker may end its work while statics are being torn down.
std::atomic<std::uint64_t> gFinished{0};
std::mutex gFinishMutex;
std::condition_variable& FinishSignal() {
  static auto* signal = new std::condition_variable;  // NOLINT(cppcoreguidelines-owning-memory): see above
  return *signal;
}

// Worker threads are kept once started and reused, so a burst of decodes does not start a
// thread each; a new one starts only when every worker is busy, because a job may block for
// seconds (a key store that does not answer) or for good (a device stream).
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard lifetime(gLifetimeMutex);
      gPoolGone = true;
    }
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (auto& entry : pending_) entry.stop.request_stop();
      threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads) t.join();
  }

  void Submit(BackgroundWork::Job job, std::stop_source stop) {
    std::lock_guard lock(mutex_);
    if (stopping_) stop.request_stop();  // submitted during shutdown: run it, told to stop
    pending_.push_back({std::move(job), std::move(stop)});
    queued_.push_back(std::prev(pending_.end()));
    if (queued_.size() > idle_) {
      threads_.emplace_back([this] { Work(); });
    } else {
      wake_.notify_one();
    }
  }

  void Track(const std::shared_ptr<const WorkState>& state) {
    std::lock_guard lock(trackedMutex_);
    // Forgetting finished entries keeps the list short without a main-thread sweep. Only
    // once it has doubled since the last sweep: a burst of hundreds of requests in one frame
    // would otherwise walk the whole list once per request.
    if (tracked_.size() >= sweepAt_) Sweep();
    tracked_.emplace_back(state);
  }

  std::size_t InFlight() {
    std::lock_guard lock(trackedMutex_);
    Sweep();
    return tracked_.size();
  }

 private:
  struct Entry {
    BackgroundWork::Job job;
    std::stop_source stop;
  };
  using EntryList = std::list<Entry>;

  void Sweep() {
    std::erase_if(tracked_, [](const auto& w) { return !Counts(w); });
    sweepAt_ = std::max(kFirstSweep, 2 * tracked_.size());
  }

  static bool Counts(const std::weak_ptr<const WorkState>& w) {
    const auto s = w.lock();
    return s && !s->done.load(std::memory_order_acquire) && !s->cancelled.load(std::memory_order_acquire);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
      --idle_;
      if (queued_.empty()) return;  // stopping, nothing left to run
      const EntryList::iterator entry = queued_.front();
      queued_.pop_front();
      lock.unlock();
      entry->job(entry->stop.get_token());
      lock.lock();
      pending_.erase(entry);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  EntryList pending_;                       // queued or running, so shutdown can stop them
  std::deque<EntryList::iterator> queued_;  // not yet picked up by a worker
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;

  static constexpr std::size_t kFirstSweep = 64;
  std::mutex trackedMutex_;
  std::vector<std::weak_ptr<const WorkState>> tracked_;
  std::size_t sweepAt_ = kFirstSweep;  // the next Track sweeps once the list is this long
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

void BackgroundWork::Submit(Job job, std::stop_source stop) {
  {
    std::lock_guard lifetime(gLifetimeMutex);
    if (!gPoolGone) {
      ThePool().Submit(std::move(job), std::move(stop));
      return;
    }
  }
  // The process is ending and its workers are gone: the job runs here, told to stop.
  stop.request_stop();
  job(stop.get_token());
}

void BackgroundWork::Track(const std::shared_ptr<const WorkState>& state) {
  std::lock_guard lifetime(gLifetimeMutex);
  if (!gPoolGone) ThePool().Track(state);
}

std::size_t BackgroundWork::InFlight() {
  std::lock_guard lifetime(gLifetimeMutex);
  return gPoolGone ? 0 : ThePool().InFlight();
}

void BackgroundWork::MarkDone(WorkState& state) {
  state.done.store(true, std::memory_order_release);
  state.done.notify_all();
  {
    // Under the mutex, so a waiter that has just read the count cannot miss the change.
    std::lock_guard lock(gFinishMutex);
    gFinished.fetch_add(1, std::memory_order_release);
  }
  FinishSignal().notify_all();
}

std::uint64_t BackgroundWork::FinishedCount() { return gFinished.load(std::memory_order_acquire); }

bool BackgroundWork::WaitForFinish(std::uint64_t seen, std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(gFinishMutex);
  return FinishSignal().wait_until(lock, until, [seen] { return gFinished.load(std::memory_order_acquire) != seen; });
}

}  // namespace platform
