/*
 * Runs a program as a child with a chosen environment, CPU set and log file, and collects its exit
 * status and peak memory. `pid_` ties the methods together: it is nonzero while a child is still
 * to be reaped. Stop and Wait block in Reap until the child ends. Running does not block, but it
 * reaps a finished child and drops its status, so a later Stop or Wait returns nothing.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace testsupport {

std::optional<std::string> Which(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args, int stopSignal, const std::vector<int>& cpus,
                           const std::string& logFile, const ChildEnvironment& environment)
    : stopSignal_(stopSignal) {
  if (args.empty()) return;
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Must be complete before `envp` is filled: a growing vector moves its strings and would leave
  // those pointers dangling.
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    const auto named = [name](const std::string& n) { return n == name; };
    // Names to be set are skipped here as well, to avoid duplicates: with TZ=UTC set, an inherited
    // TZ=CET is left out and TZ=UTC appended below.
    if (std::none_of(environment.unset.begin(), environment.unset.end(), named) &&
        std::none_of(environment.set.begin(), environment.set.end(), [&](const auto& v) { return named(v.first); }))
      variables.emplace_back(entry);
  }
  for (const auto& [name, value] : environment.set) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the parent ended before the line above
    if (!cpus.empty()) ::sched_setaffinity(0, sizeof set, &set);
    if (!logFile.empty()) {
      // If the log cannot be opened, the child keeps the inherited output.
      const int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // A failed fork gives -1, and kill(-1) would signal every process it may.
  if (pid_ < 0) pid_ = 0;
}

std::optional<ChildEnd> ChildProcess::Stop(int signal) {
  if (pid_ == 0) return std::nullopt;
  ::kill(pid_, signal);
  return Reap();
}

std::optional<ChildEnd> ChildProcess::Wait() {
  if (pid_ == 0) return std::nullopt;
  return Reap();
}

std::optional<ChildEnd> ChildProcess::Reap() {
  ChildEnd end;
  rusage usage{};
  const pid_t reaped = ::wait4(pid_, &end.status, 0, &usage);
  // Cleared even on failure, since a reaped pid can be reused.
  pid_ = 0;
  if (reaped <= 0) return std::nullopt;
  end.peakRssKiB = usage.ru_maxrss;
  return end;
}

bool ChildProcess::Running() {
  if (pid_ == 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = 0;
  return false;
}

}  // namespace testsupport
