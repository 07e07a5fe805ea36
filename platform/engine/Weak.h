#pragma once
// Weak handles to scene objects and components. Every callback that may outlive its receiver
// holds one of these: once the receiver is destroyed (marked dead, even before it is freed)
// Get() answers null and the callback turns into a no-op.
#include <memory>

namespace platform {

// Shared between an object and every handle to it; the object flips it when it dies.
struct LifeToken {
  bool alive = true;
};

template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(T* target) : target_(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) token_ = target->lifeToken();
  }
  template <class U>
  Weak(const Weak<U>& other) : target_(other.target_), token_(other.token_) {}

  T* Get() const {
    auto token = token_.lock();
    return token && token->alive ? target_ : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  void Reset() {
    target_ = nullptr;
    token_.reset();
  }
  bool operator==(const Weak& o) const { return Get() == o.Get(); }

 private:
  template <class U>
  friend class Weak;
  T* target_ = nullptr;
  std::weak_ptr<LifeToken> token_;
};

}  // namespace platform
