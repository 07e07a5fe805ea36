/*
 * Turns a permission name into a shared request object and settles it when an answer arrives. A
 * name not yet granted is filed in pending_ before the answer source is called with a reply that
 * leads back to Complete. Complete takes the name out of pending_, adds it to granted_ on a yes,
 * and sets the answer that holders of the request see. A denial is not remembered, so the next
 * request for that name asks again.
 */
#include "platform/device/PermissionService.h"

#include <utility>

namespace platform::device {

void PermissionReply::operator()(bool granted) const {
  if (deliver_) deliver_(granted);
}

PermissionService::PermissionService(PermissionAnswerSource answers)
    : answers_(std::move(answers)), self_(std::make_shared<PermissionService*>(this)) {}

PermissionService::~PermissionService() { self_.reset(); }

void PermissionService::SetGranted(std::string_view name, bool granted) {
  if (granted) {
    granted_.emplace(name);
  } else if (const auto it = granted_.find(name); it != granted_.end()) {
    granted_.erase(it);
  }
}

bool PermissionService::HasUserAuthorizedPermission(std::string_view name) const {
  return granted_.find(name) != granted_.end();
}

void PermissionService::RequestUserPermission(std::string_view name) { (void)RequestUserPermissionAsync(name); }

PermissionRequestPtr PermissionService::RequestUserPermissionAsync(std::string_view name) {
  const std::string key(name);
  if (HasUserAuthorizedPermission(key)) {
    auto done = std::make_shared<PermissionRequest>(key);
    done->answer_ = PermissionAnswer::Granted;
    return done;
  }
  if (const auto it = pending_.find(key); it != pending_.end()) return it->second;

  auto request = std::make_shared<PermissionRequest>(key);
  // Filed before the source is called because it may reply at once: Complete looks the request up
  // by name and ignores a name that is not pending.
  pending_.emplace(key, request);
  asked_.push_back(key);
  if (!answers_) {
    Complete(key, false);
    return request;
  }
  PermissionReply reply;
  std::weak_ptr<PermissionService*> weak = self_;
  // Shared by every copy of the reply. Without it, a second call could settle a later request for
  // the same name.
  auto used = std::make_shared<bool>(false);
  reply.deliver_ = [weak, key, used](bool granted) {
    if (*used) return;
    *used = true;
    if (const auto self = weak.lock()) (*self)->Complete(key, granted);
  };
  // Copied: the source may replace itself while it answers.
  PermissionAnswerSource answers = answers_;
  answers(key, reply);
  return request;
}

void PermissionService::Complete(const std::string& name, bool granted) {
  const auto it = pending_.find(name);
  if (it == pending_.end()) return;
  // Keeps the request alive and reachable once the erase has invalidated the iterator.
  const std::shared_ptr<PermissionRequest> request = it->second;
  pending_.erase(it);
  if (granted) granted_.insert(name);
  request->answer_ = granted ? PermissionAnswer::Granted : PermissionAnswer::Denied;
}

PermissionAnswerSource PermissionService::FixedAnswers(std::unordered_map<std::string, bool> answers, bool otherwise) {
  return [answers = std::move(answers), otherwise](const std::string& name, PermissionReply reply) {
    const auto it = answers.find(name);
    reply(it == answers.end() ? otherwise : it->second);
  };
}

}  // namespace platform::device
