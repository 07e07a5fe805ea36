#include "server/storage/DatabasePool.h"

namespace server {

DatabasePool::Lease::~Lease() {
  if (pool_ != nullptr && db_ != nullptr && db_->IsOpen()) pool_->Release(std::move(db_));
}

void DatabasePool::Lease::Pause() {
  if (pool_ == nullptr || db_ == nullptr || !db_->IsOpen()) return;
  auto parked = std::make_unique<Database>();
  parked->SwapConnection(*db_);
  pool_->Release(std::move(parked));
}

bool DatabasePool::Lease::Resume() {
  if (db_ == nullptr) return false;
  if (db_->IsOpen() || pool_ == nullptr) return db_->IsOpen();
  Lease other = pool_->Acquire();
  if (!other) return false;
  db_->SwapConnection(*other.db_);
  return true;  // `other` now holds the empty object, which goes nowhere
}

DatabasePool::DatabasePool(std::string path, size_t maxConnections)
    : path_(std::move(path)), maxConnections_(maxConnections == 0 ? 1 : maxConnections) {}

DatabasePool::Lease DatabasePool::Acquire() {
  std::unique_lock lock(mutex_);
  available_.wait(lock, [this] { return !idle_.empty() || opened_ < maxConnections_; });
  if (!idle_.empty()) {
    std::unique_ptr<Database> db = std::move(idle_.back());
    idle_.pop_back();
    return Lease(this, std::move(db));
  }
  ++opened_;
  lock.unlock();
  auto db = std::make_unique<Database>();
  const bool opened = static_cast<bool>(db->Open(path_, /*migrate=*/false));
  if (!opened || (db->Dialect() == SqlDialect::kSqlite && !db->ExecScript("PRAGMA wal_autocheckpoint=0"))) {
    lock.lock();
    --opened_;
    available_.notify_one();
    return Lease(this, nullptr);
  }
  return Lease(this, std::move(db));
}

size_t DatabasePool::Idle() {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void DatabasePool::Release(std::unique_ptr<Database> db) {
  {
    std::lock_guard lock(mutex_);
    // A connection the database server dropped is not handed out again; the next borrower
    // opens a new one.
    if (db->Connection().Broken()) {
      --opened_;
    } else {
      idle_.push_back(std::move(db));
    }
  }
  available_.notify_one();
}

}  // namespace server
