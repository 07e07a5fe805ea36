#include "platform/device/ScreenSettings.h"

#include "platform/device/ScreenSaver.h"

namespace platform::device {

bool ScreenSettings::SetSleepTimeout(int timeout) {
  sleepTimeout_ = timeout;
  return ApplyToWindow();
}

bool ScreenSettings::ApplyToWindow() {
  // A desktop screen saver has no time-out of ours to set: only "never" turns it off.
  const bool allowed = sleepTimeout_ != kNeverSleep;
  return hook_ ? hook_(allowed) : SetScreenSaverAllowed(allowed);
}

}  // namespace platform::device
