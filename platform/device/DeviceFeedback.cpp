/*
 * Each call is counted before its hook runs, if one is set, so the hook sees the new count.
 */
#include "platform/device/DeviceFeedback.h"

namespace platform::device {

void DeviceFeedback::Vibrate() {
  ++vibrations_;
  if (vibrateHook_) vibrateHook_();
}

void DeviceFeedback::PlaySound(std::string_view sound) {
  ++sounds_;
  lastSound_ = std::string(sound);
  if (soundHook_) soundHook_(lastSound_);
}

}  // namespace platform::device
