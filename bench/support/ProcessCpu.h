#pragma once
// CPU time spent by the processes a benchmark holds side by side, read from the kernel's
// accounting: a program with its worker processes (nginx, php-fpm), this whole process, and
// one thread of it. Sampled before and after a turn, the difference is that turn's cost
// whether or not the program kept its CPUs busy.
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// User plus system seconds of one process's threads; 0 when it is gone. The parent's id
// comes back in `parent`.
inline double ProcessCpuSeconds(pid_t pid, pid_t* parent = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command's name may hold spaces and parentheses: the fields count from its last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  long ppid = 0;
  unsigned long user = 0, system = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %ld %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &state, &ppid, &user,
                  &system) != 4)
    return 0;
  if (parent != nullptr) *parent = static_cast<pid_t>(ppid);
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// A program's master process and its direct children (its workers), each with its CPU seconds.
inline std::vector<std::pair<pid_t, double>> ProcessTree(pid_t master) {
  std::vector<std::pair<pid_t, double>> tree;
  if (master <= 0) return tree;
  tree.emplace_back(master, ProcessCpuSeconds(master));
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return tree;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == master) continue;
    pid_t parent = 0;
    const double child = ProcessCpuSeconds(static_cast<pid_t>(pid), &parent);
    if (parent == master) tree.emplace_back(static_cast<pid_t>(pid), child);
  }
  ::closedir(proc);
  return tree;
}

inline double ProcessTreeCpuSeconds(pid_t master) {
  double seconds = 0;
  for (const auto& [pid, cpu] : ProcessTree(master)) seconds += cpu;
  return seconds;
}

// Moves a program that runs already, and the workers it starts from now on, to these CPUs.
inline void PinProcessTree(pid_t master, const std::vector<int>& cpus) {
  if (cpus.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  for (const auto& [pid, cpu] : ProcessTree(master)) ::sched_setaffinity(pid, sizeof set, &set);
}

// The process id a program wrote into its pid file, or 0.
inline pid_t ReadPidFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// Every thread of this process, the ones a server runs in it included.
inline double SelfCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The calling thread alone.
inline double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
