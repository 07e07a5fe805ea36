#pragma once
// The anchor for placing markers: the Web Mercator formula in a plain loop over plain
// arrays, with nothing of the map view, the scene or the spawner around it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace bench {

struct BarePoint {
  double lat, lon;
};

inline std::vector<BarePoint> BarePointsAroundCairo(std::size_t count) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> lat(29.9, 30.2);
  std::uniform_real_distribution<double> lon(31.1, 31.4);
  std::vector<BarePoint> points(count);
  for (BarePoint& p : points) p = {lat(rng), lon(rng)};
  return points;
}

// One frame: every point to pixel coordinates at `zoom`, relative to a centre.
inline void BareMercatorFrame(const std::vector<BarePoint>& points, std::vector<BarePoint>& out, double zoom) {
  const double scale = 256.0 * std::exp2(zoom);
  auto x = [scale](double lon) { return (lon + 180.0) / 360.0 * scale; };
  auto y = [scale](double lat) {
    const double s = std::sin(lat * std::numbers::pi / 180.0);
    return (0.5 - std::log((1 + s) / (1 - s)) / (4 * std::numbers::pi)) * scale;
  };
  const double cx = x(31.2357);
  const double cy = y(30.0444);
  for (std::size_t i = 0; i < points.size(); ++i) out[i] = {y(points[i].lat) - cy, x(points[i].lon) - cx};
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

// Registers BM_BareMercatorFrame/N for the sizes the program measures its own frames at.
inline void BM_BareMercatorFrame(benchmark::State& state) {
  const auto points = BarePointsAroundCairo(static_cast<std::size_t>(state.range(0)));
  std::vector<BarePoint> out(points.size());
  double zoom = 14.0;
  for (auto _ : state) {
    zoom = zoom > 15.0 ? 14.0 : zoom + 0.01;
    BareMercatorFrame(points, out, zoom);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace bench
