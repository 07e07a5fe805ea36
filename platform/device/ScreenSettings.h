#pragma once
// Screen settings the app asks of the device: the sleep time-out (never sleep while the app
// runs) and which orientations the screen may turn to. Recorded for tests; the sleep
// time-out is carried out on the desktop by switching the screen saver off when a window exists.
#include <functional>

namespace platform::device {

class ScreenSettings {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  // kNeverSleep, kSystemSetting, or seconds of inactivity. Returns whether the desktop
  // could carry it out now (false headless; the value is recorded either way and applied
  // again by ApplyToWindow once a window opens).
  bool SetSleepTimeout(int timeout);
  int SleepTimeout() const { return sleepTimeout_; }
  // Called by the window layer after it opened its window.
  bool ApplyToWindow();

  void SetAutorotateToPortrait(bool allowed) { autorotatePortrait_ = allowed; }
  void SetAutorotateToPortraitUpsideDown(bool allowed) { autorotateUpsideDown_ = allowed; }
  bool AutorotateToPortrait() const { return autorotatePortrait_; }
  bool AutorotateToPortraitUpsideDown() const { return autorotateUpsideDown_; }

  // Replaces the screen saver call (tests; the default is SetScreenSaverAllowed).
  void SetScreenSaverHook(std::function<bool(bool allowed)> hook) { hook_ = std::move(hook); }

 private:
  int sleepTimeout_ = kSystemSetting;
  bool autorotatePortrait_ = true;
  bool autorotateUpsideDown_ = true;
  std::function<bool(bool)> hook_;
};

}  // namespace platform::device
