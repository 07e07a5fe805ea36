/*
 * Passes start, stop and poll on to the source only while the compass is claimed, and drops a
 * heading that is not finite or lies outside 0 to 360.
 */
#include "platform/device/Compass.h"

#include <cmath>
#include <utility>

namespace platform::device {

CompassService::CompassService(std::unique_ptr<CompassSource> source) : source_(std::move(source)) {}

CompassService::~CompassService() { Release(); }

void CompassService::SetSource(std::unique_ptr<CompassSource> source) {
  // Release also clears the claim, so the new source stays idle until the next Claim.
  Release();
  source_ = std::move(source);
}

void CompassService::Claim() {
  if (claimed_) return;
  claimed_ = true;
  if (source_) source_->Start();
}

void CompassService::Release() {
  if (claimed_ && source_) source_->Stop();
  claimed_ = false;
  heading_.reset();
}

void CompassService::Poll() {
  if (!claimed_ || !source_) return;
  heading_ = source_->Poll();
  // A reading outside a turn (or not a number) is no heading; 360 is north again.
  if (heading_ && (!std::isfinite(*heading_) || *heading_ < 0 || *heading_ > 360)) heading_.reset();
  if (heading_ && *heading_ == 360) heading_ = 0.0;
}

}  // namespace platform::device
