// A file dropped on the window goes to the gallery picker: the answer to the open pick, or
// kept for the next one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/gallery/Gallery.h"
#include "platform/render/Window.h"

namespace {

using platform::gallery::Gallery;

void PushDrop(const char* path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(path);  // SDL's drops are the receiver's to free, as the window does
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowDropTest, ADroppedFileAnswersTheOpenPickOrWaitsForTheNext) {
  // SDL's dummy driver unless the run names one (scripts/with-xvfb names x11).
  if (const char* driver = std::getenv("SDL_VIDEODRIVER"); !driver || !*driver) ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  platform::device::Device::Reset();
  platform::Engine engine;
  platform::render::Window window;
  const platform::Result<void> opened = window.Open("Waymark", 360, 640);
  ASSERT_TRUE(opened) << opened.error();
  auto& picker = Gallery::Picker();

  std::vector<std::string> answers;
  picker.PickImage([&](const std::string& path) { answers.push_back(path); }, "Select a PNG image", "image/png");
  PushDrop("/home/u/My Pictures/café.png");
  EXPECT_TRUE(window.PumpEvents());
  picker.Poll();
  EXPECT_EQ(answers, std::vector<std::string>{"/home/u/My Pictures/café.png"});
  EXPECT_FALSE(picker.Busy());

  PushDrop("/tmp/later.png");
  EXPECT_TRUE(window.PumpEvents());
  EXPECT_TRUE(picker.HasDrop());
  picker.PickImage([&](const std::string& path) { answers.push_back(path); }, "Select a PNG image", "image/png");
  picker.Poll();
  EXPECT_EQ(answers.back(), "/tmp/later.png");
  window.Close();
  platform::device::Device::Reset();
}

}  // namespace
