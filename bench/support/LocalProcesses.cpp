/*
 * Runs other programs for a benchmark in two ways. ChildProcess forks and executes one that stays
 * up beside the benchmark and is stopped by the destructor, while RunWrk goes through the shell
 * and reads the output until the program ends. Failures are not thrown: they show as an empty
 * path, a child that is not running, or a count of errors. In ChildProcess a pid_ of 0 means there
 * is nothing to signal or wait for.
 */
#include "bench/support/LocalProcesses.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace bench {

// PATH is not consulted; the first folder in this order with an executable of that name wins.
std::optional<std::string> Which(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, int stopSignal, const std::vector<int>& cpus,
                           const std::string& logFile)
    : stopSignal_(stopSignal) {
  if (args.empty()) return;
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> copy = args;
  // These pointers reach into the strings of `copy`, which must stay unchanged until execv; the
  // null entry ends the list.
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  // Each path through this block ends in execv or _exit, so the child never runs on into the
  // caller's code. The death signal follows the forking thread, which should therefore last as
  // long as the child.
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the benchmark ended before the line above
    if (!cpus.empty()) ::sched_setaffinity(0, sizeof set, &set);
    if (!logFile.empty()) {
      // The duplicated descriptors stay open across exec while this one closes. If the open fails,
      // output keeps going where the parent's goes.
      const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // A failed fork gives -1, and kill(-1) would signal every process this user may signal.
  if (pid_ < 0) pid_ = 0;
}

ChildProcess::~ChildProcess() {
  if (pid_ == 0) return;
  ::kill(pid_, stopSignal_);
  // The wait has no time limit: a child that ignores the stop signal holds the destructor here.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

bool ChildProcess::Running() {
  if (pid_ == 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  // The child has been reaped, so its number may be reused; clearing it keeps the destructor from
  // signalling a stranger.
  pid_ = 0;
  return false;
}

WrkRun RunWrk(const std::string& wrk, const std::vector<std::string>& args) {
  // Every argument is the benchmark's own (paths, numbers, loopback URLs), quoted for the shell.
  std::string command = "'" + wrk + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  WrkRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    run.errors = 1;
    return run;
  }
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::fputs(line, stdout);
    run.output += line;
    double v = 0;
    long n = 0;
    long connect = 0, read = 0, write = 0, timeout = 0;
    // The rate stays NaN unless this line appears.
    if (std::sscanf(line, "Requests/sec: %lf", &v) == 1) run.rate = v;
    if (std::sscanf(line, "  Non-2xx or 3xx responses: %ld", &n) == 1) run.errors += n;
    // All four counts must be read: connect 0, read 3, write 0, timeout 2 adds 5.
    if (std::sscanf(line, "  Socket errors: connect %ld, read %ld, write %ld, timeout %ld", &connect, &read, &write,
                    &timeout) == 4)
      run.errors += connect + read + write + timeout;
  }
  // A wrk that could not be started also lands here, as the shell then exits with 127.
  if (::pclose(pipe) != 0) run.errors += 1;
  return run;
}

}  // namespace bench
