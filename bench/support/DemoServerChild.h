#pragma once
// The reference server's own program (waymark-server) with its demo data, for the benchmarks
// that measure the executables: its database and pictures in the benchmark's home, a loopback
// port, a home of its own (OwnHome), and stopped when it goes. The process is the tests' one
// (testsupport::ServerProcess) with the demo's command line.
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/support/Child.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerProcess.h"

namespace bench {

class DemoServerChild {
 public:
  // Starts `binDir`/waymark-server on `port` (a free one when 0), its files under `home`.
  DemoServerChild(const std::string& binDir, const std::filesystem::path& home, int port = 0) {
    static_cast<void>(
        server_.Start(binDir + "/waymark-server",
                      {"--db", (home / "demo.db").string(), "--data", (home / "data").string(), "--seed", "demo"}, port,
                      OwnHome(home), /*seconds=*/0));  // a start that does not wait cannot fail
  }

  // Waits until it takes connections, at most `seconds`.
  bool WaitListening(double seconds = 10) { return static_cast<bool>(server_.WaitListening(seconds)); }
  int Port() const { return server_.Port(); }
  std::string BaseUrl() const { return server_.BaseUrl(); }  // no "/api/"
  std::optional<testsupport::ChildEnd> Stop() { return server_.Stop(SIGTERM); }

 private:
  testsupport::ServerProcess server_;
};

}  // namespace bench
