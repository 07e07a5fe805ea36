#pragma once
// The benchmarks that measure the executables start them as children with a home of their own,
// so nothing of the user's settings, cache or keys takes part, and read the kernel's accounting
// of them (wait4) when they end.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

enum class Display { Drop, Keep };  // whether the child may open a window on the display

// Starts args[0] with `args`, HOME and XDG_CACHE_HOME under `home`; the child's pid, or -1.
inline pid_t SpawnChild(const std::vector<std::string>& args, const std::filesystem::path& home,
                        Display display = Display::Drop) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  if (display == Display::Drop) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace bench
