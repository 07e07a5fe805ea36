#pragma once
// wrk, the one HTTP load client of the benchmarks, and its summary read back. The programs
// beside a benchmark run as testsupport::ChildProcess (tests/support/ChildProcess.h).
#include <cmath>
#include <string>
#include <vector>

namespace bench {

// What one wrk run reached: its rate, the requests answered, the failed requests it counted
// (answers other than 2xx/3xx, socket errors) and everything it printed.
struct WrkRun {
  double rate = NAN;
  long requests = 0;
  long errors = 0;
  std::string output;
};
// Runs wrk with `args` (without the program's name), echoing its output.
WrkRun RunWrk(const std::string& wrk, const std::vector<std::string>& args);

}  // namespace bench
