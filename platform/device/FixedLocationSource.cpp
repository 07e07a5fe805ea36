/*
 * Delivers the configured position once per start: Start rearms it, the first Poll hands it out,
 * and later polls report Running without a fix.
 */
#include "platform/device/FixedLocationSource.h"

#include <chrono>
#include <cmath>

namespace platform::device {

void FixedLocationSource::Start(double /*now*/) {
  running_ = true;
  delivered_ = false;
  // The stamp goes into a copy, so fix_ keeps its 0 and a restart takes the current time again.
  reported_ = fix_;
  if (reported_.timestamp == 0.0) {
    reported_.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
}

SourceReading FixedLocationSource::Poll(double /*now*/) {
  if (!running_) return {LocationServiceStatus::Stopped, std::nullopt, {}};
  if (!std::isfinite(fix_.latitude) || !std::isfinite(fix_.longitude) || std::fabs(fix_.latitude) > 90.0 ||
      std::fabs(fix_.longitude) > 180.0) {
    return {LocationServiceStatus::Failed, std::nullopt, "fixed position is not a valid position"};
  }
  SourceReading reading{LocationServiceStatus::Running, std::nullopt, {}};
  if (!delivered_) {
    reading.newFix = reported_;
    delivered_ = true;
  }
  return reading;
}

}  // namespace platform::device
