// The embedded geocoder over the whole gazetteer, on a table of 1,000 real search texts
// (bench/map/gazetteer-queries.tsv: exact names, prefixes, mistyped names, other names), each
// searched as the app searches (a point in Cairo, ten places), one search at a time: the
// median and the 99th percentile of the geocoder's time, beside two anchors measured in the
// same run over the same texts: a plain LIKE scan of the places' names, ranked by population
// (what a search without an index costs), and a bare FTS5 query for the text's word prefixes
// that reads its first ten keys (what the index costs before any ranking). Then the index's
// build time and size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GazetteerText.h"

namespace {

using platform::map::GazetteerGeocoder;
using platform::map::GeocodeQuery;
using Clock = std::chrono::steady_clock;

struct Text {
  std::string kind;
  std::string text;
};

std::vector<Text> ReadTexts() {
  std::vector<Text> texts;
  std::ifstream in(WM_GAZETTEER_QUERIES);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    texts.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  return texts;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[std::min(at, values.size() - 1)];
}

double Millis(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Times {
  std::map<std::string, std::vector<double>> byKind;
  std::vector<double> all;
  void Add(const std::string& kind, double ms) {
    byKind[kind].push_back(ms);
    all.push_back(ms);
  }
};

// The index build itself: the tool over the pinned packages, into a scratch file.
void BM_BuildIndex(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / ("wm-gazetteer-bench-" + std::to_string(getpid()));
  const std::string command = std::string("'") + WAYMARK_BIN_DIR + "/waymark-gazetteer' '" + WM_PLACES_TSV + "' '" +
                              WM_CITIES_DIR + "' '" + WM_ISO_3166_1 + "' '" + out.string() + "' '" + WM_OTHER_NAMES +
                              "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("waymark-gazetteer failed");
      break;
    }
  }
  std::error_code ec;
  state.counters["index_MB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / (1024.0 * 1024.0);
  std::filesystem::remove(out, ec);
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(bench::Smoke() ? 1 : 2);

}  // namespace

int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  std::vector<Text> texts = ReadTexts();
  if (texts.size() != 1000) std::fprintf(stderr, "gazetteer bench: %zu texts, not 1000\n", texts.size());
  if (bench::Smoke()) texts.resize(std::min<std::size_t>(texts.size(), 40));

  // The geocoder, after one search that opens the index, as a running process has it open.
  Times waymark;
  GeocodeQuery query;
  query.proximity = platform::map::LatLon{30.04, 31.24};
  query.limit = 10;
  query.text = "cairo";
  if (!GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query)) {
    std::fprintf(stderr, "gazetteer bench: the index cannot be searched\n");
    return 1;
  }
  std::size_t found = 0;
  for (const Text& t : texts) {
    query.text = t.text;
    const auto start = Clock::now();
    const auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query);
    waymark.Add(t.kind, Millis(start));
    found += answer && !answer->empty() ? 1 : 0;
  }

  sqlite3* db = nullptr;
  sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr);
  Times fts;
  {
    const platform::map::GazetteerFolder fold(db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM name_word WHERE name_word MATCH ?1 LIMIT 10", -1, &stmt, nullptr);
    for (const Text& t : texts) {
      const auto start = Clock::now();
      const std::string match = GazetteerGeocoder::MatchExpression(fold.Words(t.text), true);
      sqlite3_bind_text(stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
      }
      sqlite3_reset(stmt);
      fts.Add(t.kind, Millis(start));
    }
    sqlite3_finalize(stmt);
  }
  Times like;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.id, p.name, a.region, a.country_name, p.country, p.lat, p.lon FROM place AS p "
                       "JOIN area AS a ON a.id = p.area WHERE p.name LIKE ?1 OR p.name LIKE ?2 "
                       "ORDER BY p.population DESC, p.key LIMIT 10",
                       -1, &stmt, nullptr);
    for (const Text& t : texts) {
      const std::string atStart = t.text + "%";
      const std::string afterSpace = "% " + atStart;
      const auto start = Clock::now();
      sqlite3_bind_text(stmt, 1, atStart.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, afterSpace.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(stmt) == SQLITE_ROW) {
      }
      sqlite3_reset(stmt);
      like.Add(t.kind, Millis(start));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  std::printf("gazetteer bench: %zu of %zu texts found a place\n", found, texts.size());
  // The slowest searches, to see what the tail is made of.
  std::vector<std::pair<double, std::size_t>> slowest;
  for (std::size_t i = 0; i < texts.size(); ++i) slowest.emplace_back(waymark.all[i], i);
  std::sort(slowest.rbegin(), slowest.rend());
  for (std::size_t i = 0; i < std::min<std::size_t>(12, slowest.size()); ++i)
    std::printf("gazetteer bench: slow %8.3f ms  %s \"%s\"\n", slowest[i].first, texts[slowest[i].second].kind.c_str(),
                texts[slowest[i].second].text.c_str());

  using bench::Better;
  using bench::GoalOn;
  bench::Report({"gazetteer: 1,000 searches, median", Percentile(waymark.all, 0.5), "LIKE scan of the names",
                 Percentile(like.all, 0.5), "ms", Better::Lower, GoalOn::Value, 1.0});
  bench::Report({"gazetteer: 1,000 searches, 99th percentile", Percentile(waymark.all, 0.99), "LIKE scan of the names",
                 Percentile(like.all, 0.99), "ms", Better::Lower, GoalOn::Value, 5.0});
  bench::Report({"gazetteer: 1,000 searches, median", Percentile(waymark.all, 0.5), "bare FTS5 query, first 10 keys",
                 Percentile(fts.all, 0.5), "ms", Better::Lower, GoalOn::None, 0});
  bench::Report({"gazetteer: 1,000 searches, 99th percentile", Percentile(waymark.all, 0.99),
                 "bare FTS5 query, first 10 keys", Percentile(fts.all, 0.99), "ms", Better::Lower, GoalOn::None, 0});
  for (const auto& [kind, times] : waymark.byKind) {
    bench::Report({"gazetteer: " + kind + " texts, median", Percentile(times, 0.5), "bare FTS5 query",
                   Percentile(fts.byKind[kind], 0.5), "ms", Better::Lower, GoalOn::None, 0});
    bench::Report({"gazetteer: " + kind + " texts, 99th percentile", Percentile(times, 0.99), "bare FTS5 query",
                   Percentile(fts.byKind[kind], 0.99), "ms", Better::Lower, GoalOn::None, 0});
  }
  const double indexMb = bench::Counter(
      bench::Get(runs, "BM_BuildIndex/iterations:" + std::to_string(bench::Smoke() ? 1 : 2)), "index_MB");
  bench::Report({"gazetteer: index size", indexMb, "", 0, "MB", Better::Lower, GoalOn::Value, 60.0});
  return 0;
}
