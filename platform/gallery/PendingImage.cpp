/*
 * Owns the worker thread of one load and joins it before the handle is destroyed, overwritten or
 * emptied.
 */
#include "platform/gallery/PendingImage.h"

#include <utility>

namespace platform::gallery {

PendingImage::~PendingImage() { Join(); }

PendingImage::PendingImage(PendingImage&& other) noexcept
    : state_(std::move(other.state_)), worker_(std::move(other.worker_)) {}

PendingImage& PendingImage::operator=(PendingImage&& other) noexcept {
  if (this != &other) {
    // Assigning over a joinable std::thread would terminate the program.
    Join();
    state_ = std::move(other.state_);
    worker_ = std::move(other.worker_);
  }
  return *this;
}

void PendingImage::Join() {
  if (worker_.joinable()) worker_.join();
}

ImageLoadResult PendingImage::Take() {
  if (!state_) return {};
  // Must precede the lock: the worker needs this mutex to store its result.
  Join();
  std::lock_guard lock(state_->mutex);
  ImageLoadResult result = std::move(state_->result);
  state_->result = {};
  state_.reset();
  return result;
}

}  // namespace platform::gallery
