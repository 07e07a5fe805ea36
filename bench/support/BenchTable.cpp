// Turns the figures the benchmarks appended (one JSON line each) into one table: figure,
// Waymark, anchor, ratio, goal, met or not; and writes the same as a JSON array. Usage:
//   wm_bench_table FIGURES.jsonl TABLE.json
// Exit status 0 whatever the figures say: the table judges, the run only fails when it
// cannot read what it was given.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

std::string Number(double v) {
  if (!std::isfinite(v)) return "-";
  char buf[32];
  const double a = std::fabs(v);
  if (v == std::floor(v) && a < 1e12) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, a >= 1000 ? "%.0f" : a >= 10 ? "%.1f" : a >= 0.1 ? "%.3f" : "%.4f", v);
  return buf;
}

// An absent key, a null and a non-number all come back as NaN, so the null that a skipped figure
// carries needs no case of its own.
double Num(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : NAN;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: wm_bench_table FIGURES.jsonl TABLE.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  nlohmann::json table = nlohmann::json::array();
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // With exceptions off, a malformed line yields a discarded value, so one bad line costs only
    // itself and the rest of the table is still built.
    nlohmann::json f = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (f.is_discarded()) {
      std::cerr << "skipping a line that is no JSON: " << line << "\n";
      continue;
    }
    const double waymark = Num(f, "waymark");
    const double anchor = Num(f, "anchor");
    // Without a positive anchor there is no ratio. A NaN waymark passes through the division, so
    // it ends up as no ratio too; 12 against 4 gives 3.
    const double ratio = std::isfinite(anchor) && anchor > 0 ? waymark / anchor : NAN;
    const std::string goalOn = f.value("goal_on", "none");
    const bool lower = f.value("better", "lower") == "lower";
    const double goal = Num(f, "goal");
    const double judged = goalOn == "ratio" ? ratio : goalOn == "value" ? waymark : NAN;
    std::string met = "-";
    // The order matters: skipped and smoke figures are caught before the goal is looked at, so
    // neither can come out as met or missed.
    if (f.contains("skipped")) {
      met = "skipped (" + f.value("skipped", "") + ")";
    } else if (f.value("smoke", false)) {
      met = "smoke";
    } else if (goalOn != "none") {
      // NaN fails both comparisons and would read as a missed goal, hence the finite test first.
      // Equality meets the goal: 30 ms against a goal of 30 is met.
      met = !std::isfinite(judged) ? "no figure" : (lower ? judged <= goal : judged >= goal) ? "met" : "NOT MET";
    }
    // A missing ratio is stored as null, which the printing loop below tells from a number to show
    // a dash.
    f["ratio"] = std::isfinite(ratio) ? nlohmann::json(ratio) : nlohmann::json();
    f["met"] = met;
    table.push_back(f);
  }

  std::printf("%-58s %22s  %-32s %22s %9s %22s  %s\n", "figure", "waymark", "anchor", "", "ratio", "goal", "");
  for (const auto& f : table) {
    const std::string unit = f.value("unit", "");
    const std::string goalOn = f.value("goal_on", "none");
    const bool lower = f.value("better", "lower") == "lower";
    std::string goal = "-";
    if (goalOn != "none")
      goal = std::string(lower ? "<= " : ">= ") + Number(Num(f, "goal")) + (goalOn == "ratio" ? "x" : " " + unit);
    // The strings built inside the call live until printf returns, so taking c_str() of them here
    // is fine; they could not be kept in pointers beforehand.
    std::printf("%-58s %22s  %-32s %22s %9s %22s  %s\n", f.value("figure", "").c_str(),
                (Number(Num(f, "waymark")) + " " + unit).c_str(), f.value("anchor_name", "").c_str(),
                f.contains("anchor") ? (Number(Num(f, "anchor")) + " " + unit).c_str() : "",
                f["ratio"].is_number() ? (Number(f["ratio"].get<double>()) + "x").c_str() : "-", goal.c_str(),
                f.value("met", "").c_str());
  }
  std::ofstream out(argv[2]);
  out << table.dump(2) << "\n";
  // A stream that could not be opened stays failed through the write, so this check reports that
  // case as well.
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
