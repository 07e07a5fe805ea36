#pragma once
// Connections to one database shared by the request threads: each request borrows one and
// gives it back, so no connection is ever used by two threads at once. SQLite connections
// never run checkpoints themselves: the server's WalCheckpointer does, off the write path.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/Database.h"

namespace server {

class DatabasePool {
 public:
  class Lease {
   public:
    Lease(DatabasePool* pool, std::unique_ptr<Database> db) : pool_(pool), db_(std::move(db)) {}
    ~Lease();
    Lease(Lease&& other) noexcept = default;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    Database* get() const { return db_.get(); }
    Database* operator->() const { return db_.get(); }
    Database& operator*() const { return *db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Gives the connection back to the pool while the holder waits on something else (a
    // password hash), and takes one again, into the same Database object, after. Resume is
    // false when no connection could be had; the lease is then empty of one.
    void Pause();
    bool Resume();

   private:
    DatabasePool* pool_;
    std::unique_ptr<Database> db_;
  };

  DatabasePool(std::string path, size_t maxConnections);
  // Borrows a connection, opening a new one while fewer than the maximum exist; empty on error.
  Lease Acquire();
  // Connections open and not lent out now.
  size_t Idle();

 private:
  void Release(std::unique_ptr<Database> db);

  std::string path_;
  size_t maxConnections_;
  size_t opened_ = 0;
  std::vector<std::unique_ptr<Database>> idle_;
  std::mutex mutex_;
  std::condition_variable available_;
};

}  // namespace server
