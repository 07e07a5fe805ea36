#pragma once
// Short sounds played through SDL's audio output: each clip is a WAV file named after the
// sound ("read" -> read.wav) in the folder the app ships them in. Playing queues the samples
// and returns at once; the device plays them on its own. Where there is no audio device the
// first attempt writes one log line and every sound stays silent, never an error.
#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/DeviceFeedback.h"

namespace platform::device {

class SoundOutput {
 public:
  // The clip the scanner plays when it reads a code.
  static constexpr const char* kReadSound = "read";

  explicit SoundOutput(std::filesystem::path folder);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Opens the device on first use and queues the clip. A missing or unreadable clip is
  // logged and skipped.
  void Play(const std::string& sound);
  // Whether an audio device is open (after a first Play).
  bool HasDevice() const { return device_ != 0; }

  // Makes `feedback` play its sounds through `output`.
  static void Install(DeviceFeedback& feedback, std::shared_ptr<SoundOutput> output);

 private:
  bool Open(const SDL_AudioSpec& wanted);
  const std::vector<std::uint8_t>* Clip(const std::string& sound);

  std::filesystem::path folder_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  bool audioStarted_ = false;
  bool unavailable_ = false;                                // said once, then silent
  std::map<std::string, std::vector<std::uint8_t>> clips_;  // in the device's format
};

}  // namespace platform::device
