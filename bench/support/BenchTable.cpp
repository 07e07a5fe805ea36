// Turns the figures the benchmarks appended (one JSON line each) into one table: figure,
// Waymark, anchor, ratio, goal, met or not; and writes the same as a JSON array. Usage:
//   wm_bench_table FIGURES.jsonl TABLE.json
// Exit status 0 whatever the figures say: the table judges, the run only fails when it
// cannot read what it was given.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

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

using platform::json::JsonDocument;
using platform::json::JsonValue;
using platform::json::JsonWriter;

double Num(const JsonValue& j, const char* key) { return j[key].Number().value_or(NAN); }

std::string Str(const JsonValue& j, const char* key, const char* fallback = "") {
  return std::string(j[key].String().value_or(fallback));
}

// A figure of the table: its line as read, with the ratio and the verdict added.
struct Row {
  JsonDocument figure;
  double ratio;
  std::string met;
};

// The row as a JSON object with its members in key order, as the table has always been written.
void WriteRow(JsonWriter& out, const Row& row) {
  std::map<std::string, std::string, std::less<>> members;
  for (const auto& [key, value] : row.figure.Members()) members[std::string(key)] = value.Dump();
  JsonWriter ratio;
  ratio.Number(row.ratio);
  members["ratio"] = ratio.Text();
  JsonWriter met;
  met.String(row.met);
  members["met"] = met.Text();
  out.BeginObject();
  for (const auto& [key, text] : members) out.Key(key).Raw(text);
  out.EndObject();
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
  std::vector<Row> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto parsed = JsonDocument::Parse(line);
    if (!parsed) {
      std::cerr << "skipping a line that is no JSON: " << line << "\n";
      continue;
    }
    const JsonDocument& f = *parsed;
    const double waymark = Num(f, "waymark");
    const double anchor = Num(f, "anchor");
    const double ratio = std::isfinite(anchor) && anchor > 0 ? waymark / anchor : NAN;
    const std::string goalOn = Str(f, "goal_on", "none");
    const bool lower = Str(f, "better", "lower") == "lower";
    const double goal = Num(f, "goal");
    const double judged = goalOn == "ratio" ? ratio : goalOn == "value" ? waymark : NAN;
    std::string met = "-";
    if (f.Has("skipped")) {
      met = "skipped (" + Str(f, "skipped") + ")";
    } else if (f["smoke"].Bool().value_or(false)) {
      met = "smoke";
    } else if (goalOn != "none") {
      met = !std::isfinite(judged) ? "no figure" : (lower ? judged <= goal : judged >= goal) ? "met" : "NOT MET";
    }
    table.push_back({f, ratio, met});
  }

  std::printf("%-58s %22s  %-32s %22s %9s %22s  %s\n", "figure", "waymark", "anchor", "", "ratio", "goal", "");
  for (const Row& row : table) {
    const JsonValue& f = row.figure;
    const std::string unit = Str(f, "unit");
    const std::string goalOn = Str(f, "goal_on", "none");
    const bool lower = Str(f, "better", "lower") == "lower";
    std::string goal = "-";
    if (goalOn != "none")
      goal = std::string(lower ? "<= " : ">= ") + Number(Num(f, "goal")) + (goalOn == "ratio" ? "x" : " " + unit);
    std::printf("%-58s %22s  %-32s %22s %9s %22s  %s\n", Str(f, "figure").c_str(),
                (Number(Num(f, "waymark")) + " " + unit).c_str(), Str(f, "anchor_name").c_str(),
                f.Has("anchor") ? (Number(Num(f, "anchor")) + " " + unit).c_str() : "",
                std::isfinite(row.ratio) ? (Number(row.ratio) + "x").c_str() : "-", goal.c_str(), row.met.c_str());
  }
  JsonWriter written(2);
  written.BeginArray();
  for (const Row& row : table) WriteRow(written, row);
  written.EndArray();
  std::ofstream out(argv[2]);
  out << written.Text() << "\n";
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
