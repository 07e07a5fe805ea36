#pragma once
// Programs a test or benchmark runs beside itself on loopback (the server's own binary, nginx,
// wrk): found in the system's folders, started as children that end with their parent,
// however it ends, and stopped with a signal of the caller's choice.
#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The program's path in /usr/sbin, /usr/bin, /usr/local/sbin or /usr/local/bin, or nothing.
std::optional<std::string> Which(const std::string& name);

// Changes to the environment the child inherits.
struct ChildEnvironment {
  std::vector<std::pair<std::string, std::string>> set;  // name and value
  std::vector<std::string> unset;
};

// How a child ended, from the kernel's accounting of it.
struct ChildEnd {
  int status = 0;       // as waitpid reports it
  long peakRssKiB = 0;  // the child's largest resident set
  bool Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

class ChildProcess {
 public:
  // `args[0]` is the program's path. `cpus`: the CPUs it may run on (empty: any); its output
  // goes to `logFile` when given.
  explicit ChildProcess(const std::vector<std::string>& args, int stopSignal = SIGTERM,
                        const std::vector<int>& cpus = {}, const std::string& logFile = {},
                        const ChildEnvironment& environment = {});
  ~ChildProcess() { Stop(stopSignal_); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Whether it was started and has not ended yet.
  bool Running();
  // Sends `signal` and waits for the child to end; nothing when it was not running.
  std::optional<ChildEnd> Stop(int signal);
  // Waits for the child to end by itself.
  std::optional<ChildEnd> Wait();

 private:
  std::optional<ChildEnd> Reap();
  pid_t pid_ = 0;
  int stopSignal_;
};

}  // namespace testsupport
