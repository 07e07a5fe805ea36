#pragma once
// A permission request that can be awaited: pending until the user (or whatever answers for
// the user on this platform) has answered, then granted or denied for good.
#include <functional>
#include <memory>
#include <string>

namespace platform::device {

enum class PermissionAnswer { Pending, Granted, Denied };

class PermissionRequest {
 public:
  explicit PermissionRequest(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  bool IsDone() const { return answer_ != PermissionAnswer::Pending; }
  bool Granted() const { return answer_ == PermissionAnswer::Granted; }
  PermissionAnswer Answer() const { return answer_; }

 private:
  friend class PermissionService;
  std::string name_;
  PermissionAnswer answer_ = PermissionAnswer::Pending;
};

using PermissionRequestPtr = std::shared_ptr<const PermissionRequest>;

// Given to whatever answers a request (the app's prompt, a scenario, stored settings): call
// it once, now or later on the main thread, with the user's answer. Later calls are ignored,
// and so is a call after the service is gone.
class PermissionReply {
 public:
  PermissionReply() = default;
  void operator()(bool granted) const;

 private:
  friend class PermissionService;
  std::function<void(bool)> deliver_;
};

}  // namespace platform::device
