#pragma once
// A built waymark-server running as a process of its own, as an operator starts it, on a
// loopback port (a free one unless given); stopped (or killed) when the caller says so, and
// when it goes.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/engine/Result.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace testsupport {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Finish(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `binary` with `args` and `--port`, and waits up to `seconds` for it to listen
  // (not at all for 0: see WaitListening); a failure when it ends or does not listen by then.
  // `binary` may be a wrapper (env, prlimit) with the server's own path among `args`.
  // Without a port of its own the server takes a free one (--port 0) and its first line says
  // which: a port picked here could be taken by another program before the server binds it,
  // and a look for a listener would then find that program instead.
  platform::Result<void> Start(const std::string& binary, const std::vector<std::string>& args, int port = 0,
                               const ChildEnvironment& environment = {}, double seconds = 30) {
    Finish();
    binary_ = binary;
    port_ = port;
    // The server's output goes to a file it is read from, and to the caller's standard error
    // once the server is done with, as it went there before.
    std::string pattern = (std::filesystem::temp_directory_path() / "waymark-server-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return platform::Failure("cannot make a file for the server's output");
    ::close(fd);
    log_ = pattern;
    std::vector<std::string> all = {binary};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--port", std::to_string(port)});
    child_ = std::make_unique<ChildProcess>(all, SIGTERM, std::vector<int>{}, log_, environment);
    if (seconds <= 0) return {};
    return WaitListening(seconds);
  }

  // Waits up to `seconds` for the started process to take connections; a failure, and the
  // process stopped, when it ends or does not listen by then.
  platform::Result<void> WaitListening(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (child_ && child_->Running() && std::chrono::steady_clock::now() < deadline) {
      if (port_ == 0) port_ = PortFromOutput();
      if (port_ != 0 && LoopbackListening(port_)) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child_.reset();
    return platform::Failure(binary_ + " did not listen" + (port_ != 0 ? " on port " + std::to_string(port_) : "") +
                             ": " + Output());
  }

  // Ends the process with `signal` and reaps it; nothing when it was not running.
  std::optional<ChildEnd> Stop(int signal) { return child_ ? child_->Stop(signal) : std::nullopt; }

  bool Running() { return child_ != nullptr && child_->Running(); }
  int Port() const { return port_; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }  // no "/api/"
  // What the server has written so far.
  std::string Output() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // The port of the server's "waymark-server listening on http://HOST:PORT/api/" line, or 0.
  int PortFromOutput() const {
    const std::string out = Output();
    const std::string::size_type line = out.find("listening on http://");
    if (line == std::string::npos) return 0;
    const std::string::size_type end = out.find("/api/", line);
    const std::string::size_type colon = out.rfind(':', end);
    if (end == std::string::npos || colon == std::string::npos || colon < line) return 0;
    int port = 0;
    const char* first = out.data() + colon + 1;
    const auto read = std::from_chars(first, out.data() + end, port);
    return read.ec == std::errc() && read.ptr == out.data() + end ? port : 0;
  }
  void Finish() {
    child_.reset();
    if (log_.empty()) return;
    std::cerr << Output();
    std::remove(log_.c_str());
    log_.clear();
  }

  std::string binary_;
  std::string log_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

}  // namespace testsupport
