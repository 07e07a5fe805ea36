// The embedded geocoder over the whole gazetteer: a search through its FTS5 index against a
// plain LIKE scan of the same table (the baseline), for a three-letter prefix, a full name
// and a word that starts very many names, the last also in one country as the app asks; and
// the cost of building the index.
// Each search opens the index, as GazetteerGeocoder does per query.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/Figures.h"
#include "platform/map/GazetteerGeocoder.h"

namespace {

using platform::map::GazetteerGeocoder;
using platform::map::GeocodeQuery;

void BM_SearchIndex(benchmark::State& state, const char* text, const char* country = "") {
  GeocodeQuery query;
  query.text = text;
  query.country = country;
  query.limit = 10;
  query.proximity = platform::map::LatLon{30.04, 31.24};
  std::size_t found = 0;
  for (auto _ : state) {
    auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query);
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      return;
    }
    found = answer->size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["found"] = static_cast<double>(found);
}

// The same answer without the index: every row's name tested for the text at its start or
// after a space, ranked by length so that the whole table is read, as the index ranks all
// its matches.
void BM_SearchLikeScan(benchmark::State& state, const char* text) {
  const std::string atStart = std::string(text) + "%";
  const std::string afterSpace = "% " + atStart;
  std::size_t found = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT p.id, p.name, a.region, a.country_name, p.country, p.lat, p.lon FROM place AS p "
                       "JOIN area AS a ON a.id = p.area "
                       "WHERE p.name LIKE ?1 OR p.name LIKE ?2 ORDER BY length(p.name), p.id LIMIT 10",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, atStart.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, afterSpace.c_str(), -1, SQLITE_TRANSIENT);
    found = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++found;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.counters["found"] = static_cast<double>(found);
}

BENCHMARK_CAPTURE(BM_SearchIndex, prefix_asw, "asw")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchLikeScan, prefix_asw, "asw")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchIndex, name_alexandria, "alexandria")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchLikeScan, name_alexandria, "alexandria")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchIndex, word_al, "al")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchLikeScan, word_al, "al")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchIndex, word_al_in_eg, "al", "eg")->Unit(benchmark::kMicrosecond);

// The build step itself: the tool over the pinned package, into a scratch file.
void BM_BuildIndex(benchmark::State& state) {
  const auto out = std::filesystem::temp_directory_path() / ("wm-gazetteer-bench-" + std::to_string(getpid()));
  const std::string command = std::string("'") + WAYMARK_BIN_DIR + "/waymark-gazetteer' '" + WM_CITIES_DIR + "' '" +
                              WM_ISO_3166_1 + "' '" + out.string() + "' >/dev/null";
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
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(bench::Smoke() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  struct Search {
    const char* name;
    const char* run;
    double goal;  // the index's time as a share of the scan's at most; 0: shown only
  };
  const Search searches[] = {{"a short prefix \"al\"", "word_al", 0},
                             {"a prefix \"asw\"", "prefix_asw", 0},
                             {"a full name \"alexandria\"", "name_alexandria", 1.0 / 50}};
  for (const Search& s : searches)
    bench::Report({std::string("gazetteer: ") + s.name,
                   bench::Get(runs, std::string("BM_SearchIndex/") + s.run).realMicros, "LIKE scan of the same table",
                   bench::Get(runs, std::string("BM_SearchLikeScan/") + s.run).realMicros, "us", bench::Better::Lower,
                   s.goal > 0 ? bench::GoalOn::Ratio : bench::GoalOn::None, s.goal});
  bench::Report({"gazetteer: a short prefix \"al\"", bench::Get(runs, "BM_SearchIndex/word_al").realMicros / 1000, "",
                 0, "ms", bench::Better::Lower, bench::GoalOn::Value, 1.0});
  return 0;
}
