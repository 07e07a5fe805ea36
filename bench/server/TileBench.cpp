// Base map tiles: drawing one at zoom 10 (goal under 30 ms), held against a tile of open sea
// (the same Cairo surface and PNG encoding with nothing on it); and cached tiles served over
// loopback by the real server (goal over 5,000 per second), held against its /ping page
// through the same clients. Usage: wm_bench_server_tiles
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Figures.h"
#include "server/core/WaymarkServer.h"
#include "server/geo/BaseMapFile.h"
#include "server/geo/TileRenderer.h"
#include "tests/support/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Milliseconds to draw each tile once, the median over the list.
double DrawMillis(const server::TileRenderer& renderer, const std::vector<server::TileKey>& keys) {
  std::vector<double> times;
  for (const server::TileKey& key : keys) {
    const auto start = Clock::now();
    const std::string png = renderer.Render(key, {});
    times.push_back(Millis(Clock::now() - start));
    if (png.empty()) std::fprintf(stderr, "tile %d/%d/%d came out empty\n", key.z, key.x, key.y);
  }
  return Median(times);
}

// Requests per second for `paths`, round robin, from `clients` kept-alive connections.
double Rate(int port, const std::vector<std::string>& paths, int clients, int perClient) {
  std::atomic<long> failed{0};
  const auto start = Clock::now();
  {
    std::vector<std::jthread> threads;
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(10, 0);
        for (int i = 0; i < perClient; ++i) {
          auto res = client.Get(paths[static_cast<std::size_t>(c + i) % paths.size()]);
          if (!res || res->status != 200) ++failed;
        }
      });
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failed > 0) std::fprintf(stderr, "%ld requests failed\n", failed.load());
  return static_cast<double>(clients) * perClient / seconds;
}

}  // namespace

int main() {
  const std::string bin = WAYMARK_BIN_DIR;
  const std::string baseMap = bin + "/" + server::BaseMapFile::kFileName;
  const std::string gazetteer = bin + "/gazetteer.sqlite";
  server::TileRenderer renderer;
  if (auto loaded = renderer.Load(baseMap, gazetteer); !loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().c_str());
    return 1;
  }

  // Zoom-10 tiles over coasts, borders and towns: the Nile delta, the Alps, the Low Countries.
  std::vector<server::TileKey> land;
  const int rows = bench::Smoke() ? 2 : 6;
  for (const auto& [x, y] : {std::pair{600, 422}, std::pair{536, 361}, std::pair{526, 338}})
    for (int dx = 0; dx < rows; ++dx)
      for (int dy = 0; dy < rows; ++dy) land.push_back({10, x + dx, y + dy});
  std::vector<server::TileKey> sea;
  for (int i = 0; i < rows * rows; ++i) sea.push_back({10, 100 + i, 500});  // the mid Pacific
  DrawMillis(renderer, {land.front()});                                     // fonts and caches warm
  bench::Report({"a zoom-10 tile drawn (median over " + std::to_string(land.size()) + ")", DrawMillis(renderer, land),
                 "a zoom-10 tile of open sea", DrawMillis(renderer, sea), "ms", bench::Better::Lower,
                 bench::GoalOn::Value, 30});

  testsupport::DemoServer srv("wm-tile-bench");
  server::ServerOptions& options = srv.options;
  options.baseMapPath = baseMap;
  options.gazetteerPath = gazetteer;
  options.threads = 32;
  options.limits.tileMissesPerSecond = 1000000;  // one client draws every tile it measures
  if (auto started = srv.Start(); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  std::vector<std::string> tiles;
  for (const server::TileKey& key : land)
    tiles.push_back("/tiles/10/" + std::to_string(key.x) + "/" + std::to_string(key.y) + ".png");
  Rate(srv.Port(), tiles, 1, static_cast<int>(tiles.size()));  // every tile drawn and cached once
  const int clients = 8;
  const int each = bench::Smoke() ? 50 : 4000;
  const double served = Rate(srv.Port(), tiles, clients, each);
  const double pings = Rate(srv.Port(), {"/ping"}, clients, each);
  bench::Report({"cached tiles served, " + std::to_string(clients) + " kept-alive clients", served,
                 "its /ping page, same clients", pings, "requests/s", bench::Better::Higher, bench::GoalOn::Value,
                 5000});
  srv.Stop();
  return 0;
}
