// Check-around query time with a million places: the R*Tree box plus exact distance, against
// a full scan with the same distance function. Usage: wm_bench_server_geo [places] [db-path]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "server/Database.h"
#include "server/PlaceService.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  long places = argc > 1 ? std::atol(argv[1]) : bench::Smoke() ? 20000 : 1000000;
  std::string path = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "wm-geo-bench.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);

  server::Database db;
  if (!db.Open(path)) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), db.Error().c_str());
    return 1;
  }
  // Places spread over Egypt's box; the triggers fill the R*Tree in the same transaction.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> latDist(22.0, 31.6);
  std::uniform_real_distribution<double> lngDist(25.0, 35.0);
  auto loadStart = Clock::now();
  {
    server::Transaction tx(db);
    server::Statement insert = db.Prepare(
        "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
        " VALUES (?1, ?2, ?3, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
    for (long i = 0; i < places; ++i) {
      insert.Reset();
      insert.Bind(1, "Place " + std::to_string(i)).Bind(2, latDist(rng)).Bind(3, lngDist(rng));
      if (!insert.Run()) {
        std::fprintf(stderr, "insert failed: %s\n", insert.Error().c_str());
        return 1;
      }
    }
    if (!tx.Commit()) return 1;
  }
  double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
  std::printf("loaded %ld places with their R*Tree entries in one transaction: %.1f s\n", places, loadSeconds);

  struct Run {
    const char* name;
    server::PlaceService::Lookup lookup;
    double radius;
    int queries;
  };
  const Run runs[] = {
      {"R*Tree + haversine, 100 m", server::PlaceService::Lookup::kSpatialIndex, 100, 2000},
      {"R*Tree + haversine, 1 km", server::PlaceService::Lookup::kSpatialIndex, 1000, 2000},
      {"R*Tree + haversine, 10 km", server::PlaceService::Lookup::kSpatialIndex, 10000, 200},
      {"full scan + haversine, 100 m", server::PlaceService::Lookup::kFullScan, 100, 5},
      {"full scan + haversine, 1 km", server::PlaceService::Lookup::kFullScan, 1000, 5},
  };
  std::map<std::string, double> medians;
  for (const Run& run : runs) {
    std::vector<double> micros;
    size_t found = 0;
    for (int q = 0; q < (bench::Smoke() ? 3 : run.queries); ++q) {
      double lat = latDist(rng);
      double lng = lngDist(rng);
      auto start = Clock::now();
      auto hits = server::PlaceService::QrPlacesAround(db, lat, lng, run.radius, 500, run.lookup);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      found += hits.size();
    }
    std::printf("%-32s median %10.1f us  (%zu queries, %.2f places found on average)\n", run.name, Median(micros),
                micros.size(), static_cast<double>(found) / static_cast<double>(micros.size()));
    medians[run.name] = Median(micros);
  }
  const std::string count = std::to_string(places);
  for (const char* radius : {"100 m", "1 km"}) {
    bench::Report({"check-around, " + std::string(radius) + ", " + count + " places",
                   medians[std::string("R*Tree + haversine, ") + radius], "plain SQL scan",
                   medians[std::string("full scan + haversine, ") + radius], "us", bench::Better::Lower,
                   bench::GoalOn::None, 0});
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return 0;
}
