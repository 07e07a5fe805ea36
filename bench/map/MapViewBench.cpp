// Cost of placing map markers: one lat/lon -> world conversion, a frame's worth of them
// (goal: 10,000 within 1 ms), and translating world positions that were cached instead.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/support/BareMercator.h"
#include "bench/support/Figures.h"
#include "platform/map/MapView.h"
#include "platform/map/TileCover.h"

namespace {

using platform::map::LatLon;
using platform::map::MapView;
using platform::map::WorldPosition;

// Times MapView's conversions over random points near Cairo, drawn from a fixed seed so that each
// run gets the same ones. The frame benchmarks fill a preallocated array, either by converting
// each point again or by shifting positions converted before timing starts. Another benchmark
// times the choice of tiles for a screen. main runs them all but reports just the 10,000-point
// conversion, beside a bare Mercator loop of the same size.
std::vector<LatLon> PointsAroundCairo(std::size_t count) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> lat(29.9, 30.2);
  std::uniform_real_distribution<double> lon(31.1, 31.4);
  std::vector<LatLon> points(count);
  for (LatLon& p : points) p = {lat(rng), lon(rng)};
  return points;
}

void BM_GeoToWorldOnePoint(benchmark::State& state) {
  const MapView view({30.0444, 31.2357}, 14.0);
  const std::vector<LatLon> points = PointsAroundCairo(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division, which works because 1024 is a power of two:
    // 1023 is followed by 0.
    benchmark::DoNotOptimize(view.GeoToWorldPosition(points[i++ & 1023]));
  }
}
BENCHMARK(BM_GeoToWorldOnePoint);

// What a marker spawner does each frame: convert every marker's position anew.
void BM_GeoToWorldFrame(benchmark::State& state) {
  MapView view({30.0444, 31.2357}, 14.0);
  const std::vector<LatLon> points = PointsAroundCairo(static_cast<std::size_t>(state.range(0)));
  std::vector<WorldPosition> world(points.size());
  double zoom = 14.0;
  for (auto _ : state) {
    // Climbs in steps of 0.01 until it has passed 15, then drops back to 14.
    zoom = zoom > 15.0 ? 14.0 : zoom + 0.01;  // the view changes between frames
    view.SetCenterAndZoom({30.0444, 31.2357}, zoom);
    for (std::size_t i = 0; i < points.size(); ++i) world[i] = view.GeoToWorldPosition(points[i]);
    benchmark::DoNotOptimize(world.data());
    // Together with DoNotOptimize on the array, this makes the compiler treat the writes as seen,
    // so it cannot drop the loop.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GeoToWorldFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The alternative: world positions cached once at a zoom, then only shifted by a pan.
void BM_TranslateCachedFrame(benchmark::State& state) {
  const MapView view({30.0444, 31.2357}, 14.0);
  const std::vector<LatLon> points = PointsAroundCairo(static_cast<std::size_t>(state.range(0)));
  std::vector<WorldPosition> cached(points.size());
  // Converted before the timed loop, so the figure covers the shift alone.
  for (std::size_t i = 0; i < points.size(); ++i) cached[i] = view.GeoToWorldPosition(points[i]);
  std::vector<WorldPosition> world(points.size());
  double dx = 0.0;
  for (auto _ : state) {
    dx += 0.5;
    for (std::size_t i = 0; i < cached.size(); ++i) {
      // Starts from the cached value, not from the last frame's result, so rounding errors do not
      // build up in the positions.
      world[i] = {cached[i].x - dx, cached[i].y, cached[i].z + 0.25};
    }
    benchmark::DoNotOptimize(world.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TranslateCachedFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TilesForPhoneScreen(benchmark::State& state) {
  const MapView view({30.0444, 31.2357}, 16.3);
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::map::TilesFor(view, {1080, 2340}));
  }
}
BENCHMARK(BM_TilesForPhoneScreen)->Unit(benchmark::kMicrosecond);

BENCHMARK(bench::BM_BareMercatorFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  // The lookup names carry the argument after a slash, and the baseline keeps its bench:: prefix
  // because the macro registers the name as written. The goal of 1000 is in microseconds, so 1 ms.
  bench::Report({"markers: 10,000 lat/lon to world, one frame", bench::Get(runs, "BM_GeoToWorldFrame/10000").realMicros,
                 "bare Mercator loop", bench::Get(runs, "bench::BM_BareMercatorFrame/10000").realMicros, "us",
                 bench::Better::Lower, bench::GoalOn::Value, 1000});
  return 0;
}
