#include "bench/support/Wrk.h"

#include <cstdio>

namespace bench {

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
    if (std::sscanf(line, "Requests/sec: %lf", &v) == 1) run.rate = v;
    int matched = 0;  // set only when the words after the number match too
    if (std::sscanf(line, " %ld requests in%n", &n, &matched) == 1 && matched > 0) run.requests = n;
    if (std::sscanf(line, "  Non-2xx or 3xx responses: %ld", &n) == 1) run.errors += n;
    if (std::sscanf(line, "  Socket errors: connect %ld, read %ld, write %ld, timeout %ld", &connect, &read, &write,
                    &timeout) == 4)
      run.errors += connect + read + write + timeout;
  }
  if (::pclose(pipe) != 0) run.errors += 1;
  return run;
}

}  // namespace bench
