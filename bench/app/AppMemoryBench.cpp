// The app's memory: the peak resident size of `waymark` playing the demo scenario headless
// against a reference server the benchmark starts itself, read from the kernel's accounting
// of the child when it ends. (With the app's own embedded server the kernel would answer the
// larger of the app and its server, which the app waits for.)
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/Child.h"
#include "bench/support/DemoServerChild.h"
#include "bench/support/Figures.h"

int main() {
  namespace fs = std::filesystem;
  const std::string app = std::string(WAYMARK_BIN_DIR) + "/waymark";
  const std::string scenario = std::string(WAYMARK_SOURCE_DIR) + "/scene/scenarios/demo.scenario";
  const fs::path home = fs::temp_directory_path() / ("wm-bench-memory-" + std::to_string(::getpid()));
  fs::create_directories(home / "settings");
  bench::DemoServerChild backend(WAYMARK_BIN_DIR, home);
  (void)backend.WaitListening(5);
  const std::string base = backend.BaseUrl();
  testsupport::ChildProcess demo(
      {app, "--server", "none", "--base-url", base + "/api/", "--probe-url", base + "/ping", "--speed", "0",
       "--scenario", scenario, "--settings-dir", (home / "settings").string()},
      SIGTERM, {}, {}, bench::OwnHome(home));
  const std::optional<testsupport::ChildEnd> ended = demo.Wait();
  if (!ended || !ended->Succeeded()) {
    std::fprintf(stderr, "the demo did not run to its end (status %d)\n", ended ? ended->status : -1);
    return 1;
  }
  backend.Stop();
  std::error_code ec;
  fs::remove_all(home, ec);
  bench::Report({"app: peak memory playing the demo headless", static_cast<double>(ended->peakRssKiB) / 1024.0, "", 0,
                 "MiB", bench::Better::Lower, bench::GoalOn::Value, 40});
  return 0;
}
