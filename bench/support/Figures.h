#pragma once
// What every benchmark reports: a figure of Waymark's beside its anchor, measured in the same
// run on the same machine, so that the ratio means something on a shared, noisy host. Each
// figure is printed and, when WAYMARK_BENCH_FIGURES names a file, appended to it as one JSON
// line for scripts/bench's table.
#include <map>
#include <string>

namespace bench {

enum class Better { Lower, Higher };  // lower times, higher rates
enum class GoalOn { None, Ratio, Value };

struct Figure {
  std::string name;        // what is measured, e.g. "one operation (probe + POST)"
  double waymark = 0;      // in `unit`
  std::string anchorName;  // what it is held against; empty: no anchor in this run
  double anchor = 0;       // in `unit`
  std::string unit;        // "us", "ms", "requests/s", "MB" ...
  Better better = Better::Lower;
  GoalOn goalOn = GoalOn::None;
  // Ratio: waymark / anchor must be at most (Better::Lower) or at least (Better::Higher) this.
  // Value: waymark itself must be at most / at least this.
  double goal = 0;
};

// Under WAYMARK_BENCH_SMOKE a benchmark runs a few iterations only, so it cannot rot; its
// figures are printed but not judged.
bool Smoke();

// Prints the figure and appends it to the figures file.
void Report(const Figure& figure);
// The same for a figure that cannot be measured on this machine (no display, say), with why:
// listed as skipped, never judged.
void ReportSkipped(const Figure& figure, const std::string& why);

// Google Benchmark programs: runs every registered benchmark (briefly under Smoke) and returns
// each run by its name: real time per iteration in microseconds, and its counters.
struct Run {
  double realMicros = 0;
  std::map<std::string, double> counters;
};
std::map<std::string, Run> RunRegistered(int argc, char** argv);
// The run of that name; a report of what is missing (and NaN) when the run failed or was
// filtered out, so a figure is never made of a silent zero.
Run Get(const std::map<std::string, Run>& runs, const std::string& name);
// A counter of the run, NaN when it has none of that name.
double Counter(const Run& run, const std::string& name);

}  // namespace bench
