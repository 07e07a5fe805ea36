// The app's memory: the peak resident size of `waymark` playing the demo scenario headless
// against its embedded server (a process of its own, not counted), read from the kernel's
// accounting of the child when it ends.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/Figures.h"

int main() {
  namespace fs = std::filesystem;
  const std::string app = std::string(WAYMARK_BIN_DIR) + "/waymark";
  const std::string scenario = std::string(WAYMARK_SOURCE_DIR) + "/scene/scenarios/demo.scenario";
  const fs::path home = fs::temp_directory_path() / ("wm-bench-memory-" + std::to_string(::getpid()));
  fs::create_directories(home / "settings");
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const std::string settings = (home / "settings").string();
    std::vector<const char*> argv = {app.c_str(), "--speed", "0", "--scenario", scenario.c_str(), "--settings-dir",
                                     settings.c_str(), nullptr};
    ::execv(app.c_str(), const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the demo did not run to its end (status %d)\n", status);
    return 1;
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  bench::Report({"app: peak memory playing the demo headless", static_cast<double>(usage.ru_maxrss) / 1024.0, "", 0,
                 "MiB", bench::Better::Lower, bench::GoalOn::Value, 40});
  return 0;
}
