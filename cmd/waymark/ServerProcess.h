#pragma once
// Runs the reference server as a child process on a free loopback port, for the app's
// embedded default. The child is stopped when this object goes.
#include <sys/types.h>

#include <string>

#include "platform/engine/Result.h"

namespace waymark {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `executable` with a fresh demo database in a temporary folder and waits (at most
  // `timeoutSeconds`) for the line that names its address.
  platform::Result<void> Start(const std::string& executable, double timeoutSeconds);
  void Stop();
  const std::string& BaseUrl() const { return baseUrl_; }  // ".../api/"
  std::string ProbeUrl() const;
  std::string TileUrlTemplate() const;  // its base map: ".../tiles/{z}/{x}/{y}.png"

 private:
  pid_t pid_ = -1;
  std::string dir_;
  std::string baseUrl_;
};

}  // namespace waymark
