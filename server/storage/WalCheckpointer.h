#pragma once
// Copies the write-ahead log back into the database file on a thread of its own. Left to
// SQLite, the commit that crosses the log's size limit runs the checkpoint, with its two
// fsyncs, while it holds the write lock, and every check-in queued behind it waits (up to
// 300 ms measured with 200 phones). A passive checkpoint here never blocks a writer.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/Result.h"

namespace server {

class WalCheckpointer {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  WalCheckpointer() = default;
  ~WalCheckpointer() { Stop(); }
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Opens its own connection to `path`; a failure when it cannot.
  platform::Result<void> Start(const std::string& path);
  // Runs a last checkpoint and joins the thread.
  void Stop();

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace server
