#pragma once
// A location source that reports one configured position (desktop default, demos, tests).
#include "platform/device/LocationSource.h"

namespace platform::device {

class FixedLocationSource : public LocationSource {
 public:
  // A fix timestamp of 0 is replaced by the system clock's time when the source starts.
  explicit FixedLocationSource(LocationFix fix) : fix_(fix) {}

  void Start(double now) override;
  SourceReading Poll(double now) override;
  void Stop() override { running_ = false; }

 private:
  LocationFix fix_;
  LocationFix reported_;
  bool running_ = false;
  bool delivered_ = false;
};

}  // namespace platform::device
