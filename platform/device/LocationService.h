#pragma once
// The device's location service as the app sees it: switched on by the user or not, started
// and stopped, a status and the last fix. The fixes come from a LocationSource; the main
// loop calls Poll once a frame, which is the only place the state changes.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/device/LocationFix.h"
#include "platform/device/LocationSource.h"

namespace platform::device {

class LocationService {
 public:
  // Without a source every Start fails, as on a device without any location hardware.
  explicit LocationService(std::unique_ptr<LocationSource> source = nullptr);
  ~LocationService();
  LocationService(const LocationService&) = delete;
  LocationService& operator=(const LocationService&) = delete;

  // The user's location switch (on the desktop a setting). Switched off, Start fails.
  bool IsEnabledByUser() const { return enabledByUser_; }
  void SetEnabledByUser(bool enabled) { enabledByUser_ = enabled; }

  // Stopped or Failed -> Initializing; the source starts at the next Poll. Running or
  // Initializing: nothing changes.
  void Start();
  // Back to Stopped; the last fix is kept, as a phone keeps its last known position.
  void Stop();
  void Poll(double now);

  LocationServiceStatus Status() const { return status_; }
  const LocationFix& LastData() const { return lastData_; }
  // Grows by one with every new fix, so a caller can tell a new position from an old one.
  std::uint64_t FixCount() const { return fixCount_; }
  const std::string& LastError() const { return lastError_; }

  // Replaces the source; a running service is stopped first.
  void SetSource(std::unique_ptr<LocationSource> source);

 private:
  std::unique_ptr<LocationSource> source_;
  bool enabledByUser_ = true;
  bool startPending_ = false;
  bool fixThisRun_ = false;
  LocationServiceStatus status_ = LocationServiceStatus::Stopped;
  LocationFix lastData_;
  std::uint64_t fixCount_ = 0;
  std::string lastError_;
};

}  // namespace platform::device
