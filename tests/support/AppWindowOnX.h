#pragma once
// The app's window on a real X server, as the window cases and benchmarks run it (through
// scripts/with-xvfb): whether this run has one, and the window opened, drawn and found on the
// server by its title, so that the test's own client (XServerClient) reads it back and sends
// it clicks and keys.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"
#include "platform/render/Window.h"
#include "tests/support/XServerClient.h"

namespace testsupport {

// Empty when this run draws through SDL's X11 driver onto the X server in DISPLAY; else why
// the window cases are skipped.
inline std::string WhyNoXServer() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "x11" || !std::getenv("DISPLAY"))
    return "needs a real X server: run through scripts/with-xvfb";
  return {};
}

// One frame as the app's main loop runs it: what the X server delivered, the engine, the picture.
inline void WindowFrame(platform::render::Window& window, platform::Engine& engine, double frame) {
  window.PumpEvents();
  engine.Tick(frame);
  window.Present(engine);
}

// Frames in real time until `done` holds. The bound is generous: a loaded machine under a
// sanitizer draws a frame in far more than a frame's time.
inline bool WindowFramesUntil(platform::render::Window& window, platform::Engine& engine,
                              const std::function<bool()>& done, double frame, double seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    WindowFrame(window, engine, frame);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Opens `window` titled `title` at width x height over `engine`'s scene and draws frames until
// the X server shows it; the server's id of it.
inline platform::Result<unsigned long> OpenOnX(const XServerClient& x, platform::render::Window& window,
                                               platform::Engine& engine, const std::string& title, int width,
                                               int height, double frame) {
  if (const platform::Result<void> opened = window.Open(title, width, height); !opened)
    return platform::Failure(opened.error());
  unsigned long shown = 0;
  if (!WindowFramesUntil(
          window, engine, [&] { return (shown = x.FindWindow(title)) != 0; }, frame))
    return platform::Failure("the window never showed on the X server");
  return shown;
}

}  // namespace testsupport
