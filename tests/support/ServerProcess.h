#pragma once
// A built waymark-server running as a process of its own, as an operator starts it, on a
// loopback port (a free one unless given); stopped (or killed) when the caller says so, and
// when it goes.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Result.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace testsupport {

class ServerProcess {
 public:
  // Starts `binary` with `args` and `--port`, and waits up to `seconds` for it to listen
  // (not at all for 0: see WaitListening); a failure when it ends or does not listen by then.
  // `binary` may be a wrapper (env, prlimit) with the server's own path among `args`.
  platform::Result<void> Start(const std::string& binary, const std::vector<std::string>& args, int port = 0,
                               const ChildEnvironment& environment = {}, double seconds = 30) {
    binary_ = binary;
    port_ = port != 0 ? port : FreeLoopbackPort();
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--port", std::to_string(port_)});
    child_ = std::make_unique<ChildProcess>(all, SIGTERM, std::vector<int>{}, std::string{}, environment);
    if (seconds <= 0) return {};
    return WaitListening(seconds);
  }

  // Waits up to `seconds` for the started process to take connections; a failure, and the
  // process stopped, when it ends or does not listen by then.
  platform::Result<void> WaitListening(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (child_ && child_->Running() && std::chrono::steady_clock::now() < deadline) {
      if (LoopbackListening(port_)) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child_.reset();
    return platform::Failure(binary_ + " did not listen on port " + std::to_string(port_));
  }

  // Ends the process with `signal` and reaps it; nothing when it was not running.
  std::optional<ChildEnd> Stop(int signal) { return child_ ? child_->Stop(signal) : std::nullopt; }

  bool Running() { return child_ != nullptr && child_->Running(); }
  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }  // no "/api/"

 private:
  std::string binary_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

}  // namespace testsupport
