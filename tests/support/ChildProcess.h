#pragma once
// Programs a test or benchmark runs beside itself on loopback (the server's own binary, nginx,
// wrk): found in the system's folders, started as children that end with their parent,
// however it ends, and stopped with a signal of the caller's choice.
#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The program's path in /usr/sbin, /usr/bin, /usr/local/sbin or /usr/local/bin, or nothing.
std::optional<std::string> Which(const std::string& name);

class ChildProcess {
 public:
  // `args[0]` is the program's path. `cpus`: the CPUs it may run on (empty: any); its output
  // goes to `logFile` when given.
  explicit ChildProcess(const std::vector<std::string>& args, int stopSignal = SIGTERM,
                        const std::vector<int>& cpus = {}, const std::string& logFile = {});
  ~ChildProcess() { Stop(stopSignal_); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Whether it was started and has not ended yet.
  bool Running();
  // Sends `signal` and waits for the child to end.
  void Stop(int signal);

 private:
  pid_t pid_ = 0;
  int stopSignal_;
};

}  // namespace testsupport
