// Check-around query time with a million places: the R*Tree box plus exact distance, against
// a full scan with the same distance function. When WAYMARK_TEST_POSTGRES names a database
// (scripts/with-postgres), the same places also go into a schema of their own there and the
// same calls run on PostGIS's GiST index, held against the R*Tree.
// Usage: wm_bench_server_geo [places] [db-path]
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "server/endpoints/PlaceService.h"
#include "server/storage/Database.h"
#include "tests/server/TestStorage.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Point {
  double lat, lng;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One row per place, bound one at a time in one transaction; the triggers fill the R*Tree.
bool LoadSqlite(server::Database& db, const std::vector<Point>& places) {
  server::Transaction tx(db);
  server::Statement insert = db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
      " VALUES (?1, ?2, ?3, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00')");
  for (size_t i = 0; i < places.size(); ++i) {
    insert.Reset();
    insert.Bind(1, "Place " + std::to_string(i)).Bind(2, places[i].lat).Bind(3, places[i].lng);
    if (!insert.Run()) {
      std::fprintf(stderr, "insert failed: %s\n", insert.Error().c_str());
      return false;
    }
  }
  return tx.Commit();
}

// PostgreSQL answers a statement per round trip: the places go in blocks, each block's
// positions bound as two arrays (written in their shortest exact form, so both storages hold
// the same doubles) and unnested into rows by one INSERT, all in one transaction.
bool LoadPostgres(server::Database& db, const std::vector<Point>& places) {
  constexpr size_t kBlock = 20000;
  server::Transaction tx(db);
  for (size_t first = 0; first < places.size(); first += kBlock) {
    const size_t end = std::min(places.size(), first + kBlock);
    std::string lats = "{";
    std::string lngs = "{";
    char buffer[32];
    for (size_t i = first; i < end; ++i) {
      const char* sep = i + 1 < end ? "," : "}";
      lats.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, places[i].lat).ptr).append(sep);
      lngs.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, places[i].lng).ptr).append(sep);
    }
    server::Statement insert = db.Prepare(
        "INSERT INTO places (name, lat, lng, reward_point, place_type, created_at, updated_at)"
        " SELECT 'Place ' || (?1 + n - 1), lat, lng, 10, 'QR', '2030-01-01 00:00:00', '2030-01-01 00:00:00'"
        " FROM unnest(?2::float8[], ?3::float8[]) WITH ORDINALITY AS block(lat, lng, n)");
    insert.Bind(1, static_cast<int64_t>(first)).Bind(2, lats).Bind(3, lngs);
    if (!insert.Run()) {
      std::fprintf(stderr, "insert failed: %s\n", insert.Error().c_str());
      return false;
    }
  }
  if (!tx.Commit()) return false;
  // The planner learns the table's new size before the first query, as autovacuum would later.
  return static_cast<bool>(db.ExecScript("ANALYZE places"));
}

struct Run {
  const char* name;
  server::PlaceService::Lookup lookup;
  double radius;
  int queries;
};

// The median time of each run's calls, by run name; every storage answers the same points.
std::map<std::string, double> TimeRuns(server::Database& db, const std::vector<Run>& runs,
                                       const std::map<double, std::vector<Point>>& points) {
  std::map<std::string, double> medians;
  for (const Run& run : runs) {
    std::vector<double> micros;
    size_t found = 0;
    const std::vector<Point>& at = points.at(run.radius);
    for (size_t q = 0; q < std::min(at.size(), static_cast<size_t>(bench::Smoke() ? 3 : run.queries)); ++q) {
      auto start = Clock::now();
      auto hits = server::PlaceService::QrPlacesAround(db, at[q].lat, at[q].lng, run.radius, 500, run.lookup);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      found += hits.size();
    }
    std::printf("%-32s median %10.1f us  (%zu queries, %.2f places found on average)\n", run.name, Median(micros),
                micros.size(), static_cast<double>(found) / static_cast<double>(micros.size()));
    medians[run.name] = Median(micros);
  }
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : bench::Smoke() ? 20000 : 1000000;
  std::string path = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "wm-geo-bench.db").string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);

  // Places spread over Egypt's box.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> latDist(22.0, 31.6);
  std::uniform_real_distribution<double> lngDist(25.0, 35.0);
  std::vector<Point> places(static_cast<size_t>(std::max(0L, count)));
  for (Point& p : places) p = {latDist(rng), lngDist(rng)};

  const std::vector<Run> runs = {
      {"R*Tree + haversine, 100 m", server::PlaceService::Lookup::kSpatialIndex, 100, 2000},
      {"R*Tree + haversine, 1 km", server::PlaceService::Lookup::kSpatialIndex, 1000, 2000},
      {"R*Tree + haversine, 10 km", server::PlaceService::Lookup::kSpatialIndex, 10000, 200},
      {"full scan + haversine, 100 m", server::PlaceService::Lookup::kFullScan, 100, 5},
      {"full scan + haversine, 1 km", server::PlaceService::Lookup::kFullScan, 1000, 5},
  };
  const std::vector<Run> postgisRuns = {
      {"PostGIS + haversine, 100 m", server::PlaceService::Lookup::kSpatialIndex, 100, 2000},
      {"PostGIS + haversine, 1 km", server::PlaceService::Lookup::kSpatialIndex, 1000, 2000},
      {"PostGIS + haversine, 10 km", server::PlaceService::Lookup::kSpatialIndex, 10000, 200},
  };
  // Every run of one radius asks at the same points, on either storage: the first of them.
  std::map<double, std::vector<Point>> points;
  for (const Run& run : runs) {
    auto& at = points[run.radius];
    while (at.size() < static_cast<size_t>(bench::Smoke() ? 3 : run.queries))
      at.push_back({latDist(rng), lngDist(rng)});
  }

  server::Database db;
  if (auto opened = db.Open(path); !opened) {
    std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), opened.error().c_str());
    return 1;
  }
  auto loadStart = Clock::now();
  if (!LoadSqlite(db, places)) return 1;
  std::printf("loaded %ld places with their R*Tree entries in one transaction: %.1f s\n", count,
              SecondsSince(loadStart));
  std::map<std::string, double> medians = TimeRuns(db, runs, points);

  const std::string placeCount = std::to_string(count);
  for (const char* radius : {"100 m", "1 km"}) {
    bench::Report({"check-around, " + std::string(radius) + ", " + placeCount + " places",
                   medians[std::string("R*Tree + haversine, ") + radius], "plain SQL scan",
                   medians[std::string("full scan + haversine, ") + radius], "us", bench::Better::Lower,
                   bench::GoalOn::None, 0});
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);

  if (server::testing::TestStorage::PostgresUrl().empty()) {
    std::printf("PostGIS runs skipped: WAYMARK_TEST_POSTGRES is not set (run under scripts/with-postgres)\n");
    return 0;
  }
  server::testing::TestStorage schema;
  const platform::Result<std::string> url = schema.CreatePostgresSchema();
  server::Database pg;
  const platform::Result<void> opened = url ? pg.Open(*url) : platform::Failure(url.error());
  if (!opened) {
    std::fprintf(stderr, "cannot open PostgreSQL: %s\n", opened.error().c_str());
    return 1;
  }
  loadStart = Clock::now();
  if (!LoadPostgres(pg, places)) return 1;
  std::printf("loaded %ld places into PostgreSQL with their GiST entries in one transaction: %.1f s\n", count,
              SecondsSince(loadStart));
  std::map<std::string, double> postgis = TimeRuns(pg, postgisRuns, points);
  for (const char* radius : {"100 m", "1 km", "10 km"}) {
    bench::Report({"check-around on PostGIS, " + std::string(radius) + ", " + placeCount + " places",
                   postgis[std::string("PostGIS + haversine, ") + radius], "SQLite R*Tree",
                   medians[std::string("R*Tree + haversine, ") + radius], "us", bench::Better::Lower,
                   bench::GoalOn::None, 0});
  }
  return 0;
}
