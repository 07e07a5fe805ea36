/*
 * Start only records a request; the next Poll checks the user's switch and the source, starts the
 * source and from then on turns its readings into the service's status, last fix and count. A
 * failure stops the source and lasts until Start is called again.
 */
#include "platform/device/LocationService.h"

#include <utility>

namespace platform::device {

LocationService::LocationService(std::unique_ptr<LocationSource> source) : source_(std::move(source)) {}

LocationService::~LocationService() { Stop(); }

void LocationService::SetSource(std::unique_ptr<LocationSource> source) {
  Stop();
  source_ = std::move(source);
}

void LocationService::Start() {
  if (status_ == LocationServiceStatus::Running || status_ == LocationServiceStatus::Initializing) {
    return;
  }
  status_ = LocationServiceStatus::Initializing;
  startPending_ = true;
  // The last fix and the count outlive a run, so this flag tells whether the current run has
  // brought one.
  fixThisRun_ = false;
  lastError_.clear();
}

void LocationService::Stop() {
  // A start still pending has not reached the source, so there is nothing to stop there.
  if (source_ && status_ != LocationServiceStatus::Stopped && !startPending_) source_->Stop();
  startPending_ = false;
  status_ = LocationServiceStatus::Stopped;
}

void LocationService::Poll(double now) {
  if (status_ == LocationServiceStatus::Stopped || status_ == LocationServiceStatus::Failed) return;
  if (startPending_) {
    startPending_ = false;
    if (!enabledByUser_) {
      status_ = LocationServiceStatus::Failed;
      lastError_ = "location is switched off by the user";
      return;
    }
    if (!source_) {
      status_ = LocationServiceStatus::Failed;
      lastError_ = "no location source";
      return;
    }
    source_->Start(now);
  }
  SourceReading reading = source_->Poll(now);
  // The fix is taken before the status is judged, so one that arrives together with a failure
  // still counts.
  if (reading.newFix) {
    lastData_ = *reading.newFix;
    ++fixCount_;
    fixThisRun_ = true;
  }
  switch (reading.status) {
    case LocationServiceStatus::Failed:
      source_->Stop();
      status_ = LocationServiceStatus::Failed;
      lastError_ = reading.error.empty() ? "location source failed" : std::move(reading.error);
      break;
    case LocationServiceStatus::Running:
      // A source is Running only once it has delivered a fix.
      status_ = fixThisRun_ ? LocationServiceStatus::Running : LocationServiceStatus::Initializing;
      break;
    // Neither state changes the service, so once Running it stays so.
    case LocationServiceStatus::Initializing:
    case LocationServiceStatus::Stopped:
      break;
  }
}

}  // namespace platform::device
