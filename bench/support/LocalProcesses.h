#pragma once
// Programs a benchmark runs beside itself on loopback (nginx, wrk, the server's own binary):
// found in the system's folders, started as children that end with the benchmark, and wrk's
// summary read back.
#include <signal.h>
#include <sys/types.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The program's path in /usr/sbin, /usr/bin, /usr/local/sbin or /usr/local/bin, or nothing.
std::optional<std::string> Which(const std::string& name);

// A program run as a child: killed when the benchmark dies, however it ends; sent
// `stopSignal` and waited for when the object goes.
class ChildProcess {
 public:
  // `cpus`: the CPUs it may run on (empty: any); its output goes to `logFile` when given.
  explicit ChildProcess(const std::vector<std::string>& args, int stopSignal = SIGTERM,
                        const std::vector<int>& cpus = {}, const std::string& logFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Whether it was started and has not ended yet.
  bool Running();

 private:
  pid_t pid_ = 0;
  int stopSignal_;
};

// What one wrk run reached: its rate, the failed requests it counted (answers other than
// 2xx/3xx, socket errors) and everything it printed.
struct WrkRun {
  double rate = NAN;
  long errors = 0;
  std::string output;
};
// Runs wrk with `args` (without the program's name), echoing its output.
WrkRun RunWrk(const std::string& wrk, const std::vector<std::string>& args);

}  // namespace bench
