/*
 * Plays clips by pushing converted samples into an SDL queue. Play gets the samples from Clip,
 * which on the first use of a name loads the WAV, has Open start the device if needed, converts to
 * deviceFormat_ and caches the result. The first clip that loads therefore sets the format the
 * device is opened with, and later clips are converted to it. If opening fails, unavailable_ makes
 * later Play calls return before any clip is looked up.
 */
#include "platform/device/SoundOutput.h"

#include <cstring>
#include <utility>

#include "platform/engine/Debug.h"

namespace platform::device {

namespace {
// The samples of a WAV file, or empty (with the reason logged).
struct Wav {
  SDL_AudioSpec format{};
  std::vector<std::uint8_t> samples;
};

bool ReadWav(const std::filesystem::path& file, Wav& out) {
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &out.format, &buffer, &length)) {
    platform::Debug::Log("Sound: cannot read " + file.string() + " (" + SDL_GetError() + ")");
    return false;
  }
  // The buffer belongs to SDL, so the bytes are copied out before it is freed.
  out.samples.assign(buffer, buffer + length);
  SDL_FreeWAV(buffer);
  return true;
}
}  // namespace

SoundOutput::SoundOutput(std::filesystem::path folder) : folder_(std::move(folder)) {}

SoundOutput::~SoundOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  // Quit only when this object's own start succeeded: SDL counts starts per subsystem, and an
  // unmatched quit could end audio that other code still uses.
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundOutput::Open(const SDL_AudioSpec& wanted) {
  if (device_ != 0) return true;
  if (unavailable_) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audioStarted_ = true;
    SDL_AudioSpec want = wanted;
    // SDL_QueueAudio works only on a device opened without a callback.
    want.callback = nullptr;  // queued, not pulled
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &deviceFormat_, 0);
  }
  if (device_ == 0) {
    unavailable_ = true;
    platform::Debug::Log(std::string("Sound: no audio device (") + SDL_GetError() + "); sounds stay silent");
    if (audioStarted_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioStarted_ = false;
    }
    return false;
  }
  // SDL opens devices paused, so queued samples would stay unheard without this.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

const std::vector<std::uint8_t>* SoundOutput::Clip(const std::string& sound) {
  if (auto found = clips_.find(sound); found != clips_.end()) return &found->second;
  // A clip that cannot be had is remembered as empty, so it is logged once, not per play.
  std::vector<std::uint8_t>& slot = clips_[sound];
  // Only plain names: a sound name never walks out of the sound folder.
  if (sound.empty() || sound.find_first_of("/\\") != std::string::npos || sound.find("..") != std::string::npos) {
    platform::Debug::Log("Sound: no clip named '" + sound + "'");
    return &slot;
  }
  Wav wav;
  if (!ReadWav(folder_ / (sound + ".wav"), wav)) return &slot;
  if (!Open(wav.format)) return &slot;
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, wav.format.format, wav.format.channels, wav.format.freq,
                                      deviceFormat_.format, deviceFormat_.channels, deviceFormat_.freq);
  if (built < 0) {
    platform::Debug::Log("Sound: cannot convert " + sound + " (" + SDL_GetError() + ")");
    return &slot;
  }
  std::vector<std::uint8_t> samples = std::move(wav.samples);
  // Zero means the clip already has the device's format and is stored as loaded.
  if (built > 0) {
    const auto length = samples.size();
    // SDL converts in place and may need more room than the input, so the buffer grows before its
    // address is taken. With 1000 bytes and a len_mult of 4 it becomes 4000; if len_cvt is then
    // 2000, the resize below drops the unused tail.
    samples.resize(length * static_cast<std::size_t>(cvt.len_mult));
    cvt.buf = samples.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
      platform::Debug::Log("Sound: cannot convert " + sound + " (" + SDL_GetError() + ")");
      return &slot;
    }
    samples.resize(static_cast<std::size_t>(cvt.len_cvt));
  }
  // Filled only after every step has succeeded, so each early return above leaves the cached clip
  // empty and Play skips it.
  slot = std::move(samples);
  return &slot;
}

void SoundOutput::Play(const std::string& sound) {
  if (unavailable_) return;
  const std::vector<std::uint8_t>* clip = Clip(sound);
  if (!clip || device_ == 0 || clip->empty()) return;
  if (SDL_QueueAudio(device_, clip->data(), static_cast<Uint32>(clip->size())) != 0)
    platform::Debug::Log(std::string("Sound: cannot play ") + sound + " (" + SDL_GetError() + ")");
}

void SoundOutput::Install(DeviceFeedback& feedback, std::shared_ptr<SoundOutput> output) {
  // The lambda shares ownership, keeping the output alive as long as the hook exists.
  feedback.SetSoundHook([output = std::move(output)](const std::string& sound) { output->Play(sound); });
}

}  // namespace platform::device
