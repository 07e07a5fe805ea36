#pragma once
// One count of bytes that many buffers share: request bodies as they arrive and answers while
// they wait to be written. A buffer takes its bytes before it grows and gives them back when
// it is freed; what would pass the limit is refused, and the caller refuses the request.
//
// Large buffers (past kSmallBytes) may only fill the budget up to its last quarter: clients
// that hold big bodies open or never read big answers then still leave room for the small
// forms and answers of everyone else.
#include <atomic>
#include <cstddef>
#include <utility>

namespace server {

class ByteBudget {
 public:
  static constexpr size_t kSmallBytes = size_t{64} * 1024;

  explicit ByteBudget(size_t limit) : limit_(limit), largeLimit_(limit - limit / 4) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // Takes `bytes` more for a buffer that will then hold `total` bytes; false, taking nothing,
  // when that would pass the limit for a buffer of that size.
  bool TryTake(size_t bytes, size_t total) {
    const size_t limit = total > kSmallBytes ? largeLimit_ : limit_;
    size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (bytes > limit || used > limit - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
  }
  void Give(size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

  size_t Used() const { return used_.load(std::memory_order_relaxed); }
  size_t Limit() const { return limit_; }

 private:
  const size_t limit_;
  const size_t largeLimit_;
  std::atomic<size_t> used_{0};
};

// Bytes taken from a budget, given back when the charge ends; moves with the buffer it pays for.
class BudgetCharge {
 public:
  BudgetCharge() = default;
  explicit BudgetCharge(ByteBudget* budget) : budget_(budget) {}
  ~BudgetCharge() { Clear(); }
  BudgetCharge(BudgetCharge&& other) noexcept
      : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  BudgetCharge& operator=(BudgetCharge&& other) noexcept {
    if (this != &other) {
      Clear();
      budget_ = std::exchange(other.budget_, nullptr);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;

  // Makes the charge `bytes` in all, for a buffer of that size; false (the charge unchanged)
  // when the budget has no room. Without a budget every charge is granted.
  bool Resize(size_t bytes) {
    if (budget_ == nullptr) return true;
    if (bytes > bytes_) {
      if (!budget_->TryTake(bytes - bytes_, bytes)) return false;
    } else {
      budget_->Give(bytes_ - bytes);
    }
    bytes_ = bytes;
    return true;
  }
  void Clear() {
    if (budget_ != nullptr) budget_->Give(bytes_);
    bytes_ = 0;
  }
  size_t Bytes() const { return bytes_; }

 private:
  ByteBudget* budget_ = nullptr;
  size_t bytes_ = 0;
};

}  // namespace server
