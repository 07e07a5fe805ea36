#pragma once
// The app's executable in library form: builds the engine and the scene, and runs it in a
// window, plays a scenario headless, or calls one backend operation.
#include <string>
#include <vector>

#include "platform/render/Window.h"

namespace waymark {

struct RunOptions {
  std::string scenario;                  // file; empty runs the demo scenario
  double speed = 20;                     // app seconds per real second while idle
  std::vector<std::string> callArgs;     // "OnLoginClick", "a@b.eg", "secret"
  platform::render::ScreenShape screen;  // the window's size and safe area
};

int RunScenario(const RunOptions& options);
// The app in a window on the desktop, until the window is closed.
int RunWindow(const RunOptions& options);
int RunCall(const RunOptions& options);

}  // namespace waymark
