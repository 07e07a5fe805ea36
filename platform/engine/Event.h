#pragma once
// A list of listeners called in order. Listeners bound to a component go through a weak
// handle and are skipped once it is dead. Listeners added or removed while the event is
// being invoked take effect from the next invocation.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Weak.h"

namespace platform {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  struct Entry {
    std::uint64_t id;
    Listener fn;
    bool removed = false;
  };

  // Disconnects its listener when it goes out of scope (or on Disconnect()).
  class Connection {
   public:
    Connection() = default;
    Connection(std::weak_ptr<std::vector<Entry>> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
    Connection(Connection&& o) noexcept : list_(std::move(o.list_)), id_(std::exchange(o.id_, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
      if (this != &o) {
        Disconnect();
        list_ = std::move(o.list_);
        id_ = std::exchange(o.id_, 0);
      }
      return *this;
    }
    ~Connection() { Disconnect(); }
    void Disconnect() {
      if (auto l = list_.lock())
        for (auto& e : *l)
          if (e.id == id_) e.removed = true;
      id_ = 0;
    }
    // Keeps the listener for the life of the event instead.
    void Release() {
      id_ = 0;
      list_.reset();
    }

   private:
    std::weak_ptr<std::vector<Entry>> list_;
    std::uint64_t id_ = 0;
  };

  // The listener stays until RemoveAllListeners (scene wiring, like a serialized binding).
  void AddListener(Listener l) { Add(std::move(l)); }
  // The listener runs only while `target` lives.
  template <class T>
  void AddListener(Weak<T> target, void (T::*method)(Args...)) {
    Add([target, method](Args... args) {
      if (T* t = target.Get()) (t->*method)(args...);
    });
  }
  // The listener stays while the returned connection lives.
  [[nodiscard]] Connection Connect(Listener l) { return Connection(entries_, Add(std::move(l))); }

  void RemoveAllListeners() {
    for (auto& e : *entries_) e.removed = true;
  }

  void Invoke(Args... args) {
    std::erase_if(*entries_, [](const Entry& e) { return e.removed; });
    const auto snapshot = *entries_;  // copies: listeners may change the list
    for (const auto& e : snapshot) {
      if (IsRemoved(e.id)) continue;
      e.fn(args...);
    }
  }

  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (const auto& e : *entries_) n += e.removed ? 0 : 1;
    return n;
  }

 private:
  std::uint64_t Add(Listener l) {
    const std::uint64_t id = nextId_++;
    entries_->push_back(Entry{id, std::move(l), false});
    return id;
  }
  bool IsRemoved(std::uint64_t id) const {
    for (const auto& e : *entries_)
      if (e.id == id) return e.removed;
    return true;
  }
  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  std::uint64_t nextId_ = 1;
};

}  // namespace platform
