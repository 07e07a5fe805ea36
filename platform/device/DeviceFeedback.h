#pragma once
// Vibration and short sounds as device calls. The desktop has no vibration motor and the
// platform no audio output, so each call is counted and handed to a hook that an
// embedding (a renderer with sound, a test) may set.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::device {

class DeviceFeedback {
 public:
  void Vibrate();
  // `sound` names the clip, e.g. "read" for the scanner's read sound.
  void PlaySound(std::string_view sound);

  void SetVibrateHook(std::function<void()> hook) { vibrateHook_ = std::move(hook); }
  void SetSoundHook(std::function<void(const std::string&)> hook) { soundHook_ = std::move(hook); }

  std::uint64_t VibrationCount() const { return vibrations_; }
  std::uint64_t SoundCount() const { return sounds_; }
  const std::string& LastSound() const { return lastSound_; }

 private:
  std::function<void()> vibrateHook_;
  std::function<void(const std::string&)> soundHook_;
  std::uint64_t vibrations_ = 0;
  std::uint64_t sounds_ = 0;
  std::string lastSound_;
};

}  // namespace platform::device
