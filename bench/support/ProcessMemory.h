#pragma once
// This process's memory as the kernel counts it, for the benchmarks that hold a server in
// process and judge its footprint.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// Kibibytes of the line `key` of /proc/self/status: "VmRSS:" now, "VmHWM:" its peak; -1 when
// there is no such line.
inline long OwnStatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

}  // namespace bench
