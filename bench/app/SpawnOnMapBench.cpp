// What keeping markers on the map costs per frame: the spawner's update alone, a whole
// engine frame around it, and one geo-to-scene conversion.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "app/SceneNames.h"
#include "app/map/SpawnOnMap.h"
#include "bench/support/BareMercator.h"
#include "bench/support/Figures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/MapComponent.h"

namespace {

using platform::map::LatLon;

// Lets the benchmark call the per-frame step without a whole frame around it.
class TimedSpawner : public app::SpawnOnMap {
 public:
  using app::SpawnOnMap::Update;
};

struct MarkerScene {
  explicit MarkerScene(int markers) {
    platform::Debug::SetQuiet(true);
    map = engine.CreateGameObject("Map")->AddComponent<platform::map::MapComponent>();
    map->initialCenter = {30.0444, 31.2357};
    platform::GameObject* parent = engine.CreateGameObject("Markers");
    spawner = engine.CreateGameObject("Spawner")->AddComponent<TimedSpawner>();
    spawner->_map = map;
    spawner->ParentObj = parent;
    spawner->_markerTemplate = [this](platform::Transform* under) {
      platform::GameObject* marker = engine.CreateGameObject("Pin", under);
      marker->SetTag(app::names::tag::kPlaceMarker);
      return marker;
    };
    engine.Tick(1.0 / 60);
    // Spread over a few kilometres around the centre, like a city's worth of places.
    for (int i = 0; i < markers; ++i) {
      const double a = i * 2.399963;  // golden angle: no two markers coincide
      const double r = 0.03 * std::sqrt((i + 0.5) / markers);
      spawner->SpwanPin({30.0444 + r * std::sin(a), 31.2357 + r * std::cos(a)});
    }
  }
  platform::Engine engine;
  platform::map::MapComponent* map = nullptr;
  TimedSpawner* spawner = nullptr;
};

void BM_SpawnOnMapUpdate(benchmark::State& state) {
  MarkerScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.spawner->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnOnMapUpdate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Clearing a batch (OnNextSearch) and the frame that frees it: what a new search costs.
void BM_ClearMarkers(benchmark::State& state) {
  const int markers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    MarkerScene scene(markers);  // built and torn down outside the timed part
    const auto start = std::chrono::steady_clock::now();
    scene.spawner->OnNextSearch();
    scene.engine.Tick(1.0 / 60);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClearMarkers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_SpawnOnMapFrame(benchmark::State& state) {
  MarkerScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) scene.engine.Tick(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpawnOnMapFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GeoToWorldPosition(benchmark::State& state) {
  MarkerScene scene(0);
  std::vector<LatLon> points;
  for (int i = 0; i < 1024; ++i) points.push_back({30.0 + i * 1e-4, 31.2 + i * 1e-4});
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.map->GeoToWorldPosition(points[i++ & 1023], true));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeoToWorldPosition)->Unit(benchmark::kNanosecond);

BENCHMARK(bench::BM_BareMercatorFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  const double bare = bench::Get(runs, "bench::BM_BareMercatorFrame/10000").realMicros;
  bench::Report({"markers: spawner update, 10,000 pins", bench::Get(runs, "BM_SpawnOnMapUpdate/10000").realMicros,
                 "bare Mercator loop", bare, "us", bench::Better::Lower, bench::GoalOn::Value, 1000});
  bench::Report({"markers: whole engine frame, 10,000 pins", bench::Get(runs, "BM_SpawnOnMapFrame/10000").realMicros,
                 "bare Mercator loop", bare, "us", bench::Better::Lower, bench::GoalOn::None, 0});
  return 0;
}
