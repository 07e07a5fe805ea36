/*
 * Turns Google Benchmark runs into figures and writes them out. RunRegistered runs the benchmarks
 * through a Collector that fills a map by benchmark name; Get and Counter read that map and yield
 * NaN for what is absent. Report and ReportSkipped both end in Write, which prints a line to
 * stdout and, when the environment names a file, appends a JSON object to it.
 */
#include "bench/support/Figures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/json/JsonWriter.h"

namespace bench {

namespace {

const char* BetterText(Better b) { return b == Better::Lower ? "lower" : "higher"; }
const char* GoalText(GoalOn g) {
  switch (g) {
    case GoalOn::Ratio:
      return "ratio";
    case GoalOn::Value:
      return "value";
    case GoalOn::None:
      break;
  }
  return "none";
}

// Keeps every run's figures instead of printing them as the console reporter does.
class Collector : public benchmark::ConsoleReporter {
 public:
  explicit Collector(std::map<std::string, bench::Run>& runs) : runs_(runs) {}
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& reports) override {
    // The base class still prints its console table; the loop below only keeps the numbers as
    // well.
    ConsoleReporter::ReportRuns(reports);
    for (const auto& r : reports) {
      // A failed run leaves no entry, so Get answers NaN for it. Aggregates such as mean or median
      // are passed over, and of repetitions under one name the last stays.
      if (r.error_occurred || r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
      bench::Run run;
      const double perIteration = r.GetAdjustedRealTime();  // in r.time_unit
      // The multiplier is units per second, so 2.5 ms gives 2.5 * 1e6 / 1e3 = 2500 microseconds.
      run.realMicros = perIteration * 1e6 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      for (const auto& [name, counter] : r.counters) run.counters[name] = counter.value;
      runs_[r.benchmark_name()] = run;
    }
  }

 private:
  std::map<std::string, bench::Run>& runs_;
};

}  // namespace

bool Smoke() {
  const char* v = std::getenv("WAYMARK_BENCH_SMOKE");
  // Unset, empty and "0" mean off; any other text, even "false", turns it on.
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

namespace {
void Write(const Figure& f, const std::string& skipped) {
  // A zero or NaN anchor counts as none, which keeps the ratio below from dividing by it.
  const bool hasAnchor = !f.anchorName.empty() && f.anchor > 0;
  if (skipped.empty())
    std::printf("FIGURE %-48s waymark %12.3f %s", f.name.c_str(), f.waymark, f.unit.c_str());
  else
    std::printf("FIGURE %-48s skipped: %s", f.name.c_str(), skipped.c_str());
  if (hasAnchor) std::printf("  anchor (%s) %12.3f  ratio %.3f", f.anchorName.c_str(), f.anchor, f.waymark / f.anchor);
  std::printf("\n");
  std::fflush(stdout);
  const char* path = std::getenv("WAYMARK_BENCH_FIGURES");
  if (path == nullptr || *path == '\0') return;
  // Keys in byte order, as the lines have always been written. NaN (a failed run) is no JSON
  // number: the writer makes it null.
  platform::json::JsonWriter line;
  line.BeginObject();
  if (hasAnchor) line.Key("anchor").Number(f.anchor).Key("anchor_name").String(f.anchorName);
  line.Key("better").String(BetterText(f.better)).Key("figure").String(f.name);
  line.Key("goal").Number(f.goal).Key("goal_on").String(GoalText(f.goalOn));
  if (!skipped.empty()) line.Key("skipped").String(skipped);
  // The last key is left open here: exactly one value must follow before the object ends.
  line.Key("smoke").Bool(Smoke()).Key("unit").String(f.unit).Key("waymark");
  if (skipped.empty()) {
    line.Number(f.waymark);
  } else {
    line.Null();
  }
  line.EndObject();
  std::ofstream out(path, std::ios::app);
  out << line.Text() << "\n";
}
}  // namespace

void Report(const Figure& f) { Write(f, ""); }

// Write takes an empty reason to mean a measured figure, so an empty `why` is replaced.
void ReportSkipped(const Figure& f, const std::string& why) { Write(f, why.empty() ? "not measured here" : why); }

std::map<std::string, Run> RunRegistered(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = "--benchmark_min_time=0.01";
  // Added last, so it overrides a minimum time given on the command line.
  if (Smoke()) args.push_back(minTime.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  std::map<std::string, Run> runs;
  Collector collector(runs);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  return runs;
}

Run Get(const std::map<std::string, Run>& runs, const std::string& name) {
  auto it = runs.find(name);
  if (it != runs.end()) return it->second;
  std::fprintf(stderr, "benchmark %s did not run\n", name.c_str());
  // Its counters stay empty, so Counter gives NaN for this run too.
  Run missing;
  missing.realMicros = std::numeric_limits<double>::quiet_NaN();
  return missing;
}

double Counter(const Run& run, const std::string& name) {
  auto it = run.counters.find(name);
  return it != run.counters.end() ? it->second : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace bench
