#pragma once
// The reference server's own program (waymark-server) with its demo data, for the benchmarks
// that measure the executables: its database and pictures in the benchmark's home, a loopback
// port, a home of its own (OwnHome), and stopped when it goes.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/Child.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace bench {

class DemoServerChild {
 public:
  // Starts `binDir`/waymark-server on `port` (a free one when 0), its files under `home`.
  DemoServerChild(const std::string& binDir, const std::filesystem::path& home, int port = 0)
      : port_(port != 0 ? port : testsupport::FreeLoopbackPort()),
        child_({binDir + "/waymark-server", "--port", std::to_string(port_), "--db", (home / "demo.db").string(),
                "--data", (home / "data").string(), "--seed", "demo"},
               SIGTERM, {}, {}, OwnHome(home)) {}

  // Waits until it takes connections, at most `seconds`.
  bool WaitListening(double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!testsupport::LoopbackListening(port_)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }  // no "/api/"
  std::optional<testsupport::ChildEnd> Stop() { return child_.Stop(SIGTERM); }

 private:
  int port_;
  testsupport::ChildProcess child_;
};

}  // namespace bench
