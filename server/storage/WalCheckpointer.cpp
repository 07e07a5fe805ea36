#include "server/storage/WalCheckpointer.h"

#include <sqlite3.h>

#include <memory>

#include "server/storage/Database.h"

namespace server {

platform::Result<void> WalCheckpointer::Start(const std::string& path) {
  auto db = std::make_unique<Database>();
  if (auto opened = db->Open(path, /*migrate=*/false); !opened) return opened;
  stopping_ = false;
  thread_ = std::thread([this, db = std::move(db)] {
    std::unique_lock lock(mutex_);
    while (true) {
      bool stop = wake_.wait_for(lock, kInterval, [this] { return stopping_; });
      lock.unlock();
      // Passive: copies what no reader still needs and leaves the rest for the next round.
      sqlite3_wal_checkpoint_v2(db->SqliteHandle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
      if (stop) return;
    }
  });
  return {};
}

void WalCheckpointer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace server
