// The read sound played for real through SDL's audio: on the "disk" driver the samples the
// device plays land in a file, so the test sees that the tone was written. Without an audio
// device (a driver that does not exist) sounds are silent with one log line.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/DeviceFeedback.h"
#include "platform/device/SoundOutput.h"
#include "platform/engine/Debug.h"

namespace {

using platform::device::DeviceFeedback;
using platform::device::SoundOutput;

std::vector<char> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How many bytes of the file are not silence.
std::size_t Loud(const std::vector<char>& bytes) {
  std::size_t n = 0;
  for (char b : bytes)
    if (b != 0) ++n;
  return n;
}

class SoundOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Debug::SetQuiet(true);
    folder = std::filesystem::temp_directory_path() / ("wm-sound-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove_all(folder);
  }

  std::filesystem::path folder;
  platform::Debug::Capture log;
};

TEST_F(SoundOutputTest, TheReadSoundIsPlayedThroughTheAudioDevice) {
  const auto written = folder / "played.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
  DeviceFeedback feedback;
  {
    auto output = std::make_shared<SoundOutput>(WM_SOUND_DIR);
    SoundOutput::Install(feedback, output);
    feedback.PlaySound(SoundOutput::kReadSound);
    ASSERT_TRUE(output->HasDevice()) << SDL_GetError();
    // 0.15 s of a 16-bit tone is about 13 kB of samples at 44.1 kHz; the device writes them
    // as it plays, in real time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Loud(ReadAll(written)) < 8000 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    feedback.SetSoundHook(nullptr);
  }
  EXPECT_GE(Loud(ReadAll(written)), 8000u) << "the tone's samples did not reach the device";
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(SoundOutputTest, WithoutADeviceOrAClipSoundsAreSilentWithOneLine) {
  {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SoundOutput output(WM_SOUND_DIR);
    output.Play(SoundOutput::kReadSound);
    output.Play(SoundOutput::kReadSound);
    EXPECT_FALSE(output.HasDevice());
  }
  {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    const auto written = folder / "unused.raw";
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    SoundOutput output(folder);  // holds no clips
    output.Play("missing");
    output.Play("missing");
    output.Play("../read");  // never read from outside the sound folder
  }
  std::vector<std::string> lines;
  for (const auto& line : log.Lines())
    if (line.rfind("Sound: ", 0) == 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("Sound: no audio device", 0), 0u) << lines[0];
  EXPECT_NE(lines[1].find("missing.wav"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "Sound: no clip named '../read'");
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
