#pragma once
// A built waymark-server running as a process of its own, as an operator starts it, on a free
// loopback port; stopped (or killed) when the test says so.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace server::testing {

class ServerProcess {
 public:
  // Starts `binary` with `args` and a free port, and waits up to 30 s for it to listen.
  bool Start(const std::string& binary, const std::vector<std::string>& args, std::string& error) {
    port_ = testsupport::FreeLoopbackPort();
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--port", std::to_string(port_)});
    child_ = std::make_unique<testsupport::ChildProcess>(all);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child_->Running() && std::chrono::steady_clock::now() < deadline) {
      if (testsupport::LoopbackListening(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = binary + " did not listen on port " + std::to_string(port_);
    child_.reset();
    return false;
  }

  // Ends the process with `signal` and reaps it.
  void Stop(int signal) {
    if (child_) child_->Stop(signal);
  }

  int Port() const { return port_; }

 private:
  std::unique_ptr<testsupport::ChildProcess> child_;
  int port_ = 0;
};

}  // namespace server::testing
