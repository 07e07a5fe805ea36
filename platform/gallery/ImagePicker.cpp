/*
 * Pairs pick requests with answers, whichever comes first, and queues each pair as a delivery.
 * Callbacks run only in Poll; the other methods just change state under the mutex.
 */
#include "platform/gallery/ImagePicker.h"

#include <utility>

namespace platform::gallery {

Permission ImagePicker::PickImage(Callback callback, std::string_view title, std::string_view mime) {
  std::lock_guard lock(mutex_);
  // The answer replaces ShouldAsk, so later picks do not ask again until SetPermission sets it
  // back.
  if (permission_ == Permission::ShouldAsk) permission_ = askAnswer_ ? Permission::Granted : Permission::Denied;
  if (permission_ != Permission::Granted) return permission_;
  if (open_) {
    // One picker at a time, as on the phones: the second request gets no picture.
    deliveries_.push_back({std::move(callback), {}});
    return permission_;
  }
  open_ = Request{std::string(title), std::string(mime)};
  openCallback_ = std::move(callback);
  // An answer queued earlier closes this pick at once, yet its callback still waits for Poll.
  MatchLocked();
  return permission_;
}

void ImagePicker::SetNextPick(std::string path) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(path));
  MatchLocked();
}

void ImagePicker::Cancel() { SetNextPick({}); }

void ImagePicker::SetPermission(Permission permission) {
  std::lock_guard lock(mutex_);
  permission_ = permission;
}

void ImagePicker::SetAskAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  askAnswer_ = grant;
}

Permission ImagePicker::CheckPermission() const {
  std::lock_guard lock(mutex_);
  return permission_;
}

bool ImagePicker::Busy() const {
  std::lock_guard lock(mutex_);
  return open_.has_value();
}

std::optional<ImagePicker::Request> ImagePicker::OpenRequest() const {
  std::lock_guard lock(mutex_);
  return open_;
}

// The caller must hold the mutex, which is not recursive. One call settles at most one pick, since
// only one can be open.
void ImagePicker::MatchLocked() {
  if (!open_ || answers_.empty()) return;
  deliveries_.push_back({std::move(openCallback_), std::move(answers_.front())});
  answers_.pop_front();
  open_.reset();
  // A moved-from std::function has an unspecified value, so it is cleared explicitly.
  openCallback_ = nullptr;
}

void ImagePicker::Poll() {
  std::deque<Delivery> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(deliveries_);
  }
  // Outside the lock: a callback may open the next pick, which is delivered next frame.
  for (Delivery& delivery : ready) {
    if (delivery.callback) delivery.callback(delivery.path);
  }
}

}  // namespace platform::gallery
