#pragma once
// The benchmarks that measure the executables start them (testsupport::ChildProcess) with a
// home of their own, so nothing of the user's settings, cache or keys takes part.
#include <filesystem>

#include "tests/support/ChildProcess.h"

namespace bench {

enum class Display { Drop, Keep };  // whether the child may open a window on the display

// HOME and XDG_CACHE_HOME under `home`, and without a display unless it is kept.
inline testsupport::ChildEnvironment OwnHome(const std::filesystem::path& home, Display display = Display::Drop) {
  testsupport::ChildEnvironment environment;
  environment.set = {{"HOME", home.string()}, {"XDG_CACHE_HOME", (home / "cache").string()}};
  if (display == Display::Drop) environment.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  return environment;
}

}  // namespace bench
