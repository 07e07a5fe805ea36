// What the camera view costs per frame: the tap's ray cast over every collectible's collider,
// and drawing the view's sprites and glows through the main camera.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/support/Figures.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Halo.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"

namespace {

// Collectibles spread over the 100 m around the user (about 20 units at the view's zoom),
// each with a 64-pixel picture, a tap collider and a glow.
struct CollectibleScene {
  // Builds the whole scene up front, so the benchmark loops time only the ray cast or the drawing.
  explicit CollectibleScene(int count) {
    platform::Debug::SetQuiet(true);
    platform::GameObject* canvas = engine.CreateGameObject("Canvas");
    auto* view = canvas->AddComponent<platform::render::SceneView>();
    view->cameraScreen = engine.CreateGameObject("CameraView", &canvas->transform());
    platform::GameObject* eye = engine.CreateGameObject("Camera");
    eye->SetTag(platform::Camera::kMainCameraTag);
    camera = eye->AddComponent<platform::Camera>();
    auto texture = std::make_shared<platform::Texture>();
    texture->width = texture->height = 64;
    texture->rgba.assign(64 * 64 * 4, 200);
    const auto sprite = platform::Sprite::Create(texture, {0, 0, 64, 64}, {0.5f, 0.5f}, 64);
    for (int i = 0; i < count; ++i) {
      const double a = i * 2.399963;  // golden angle: no two coincide
      // The radius stays between 2 and 20, and the square root keeps the outer items from thinning
      // out. With a count of 100, item 0 lies at 2 + 18 * sqrt(0.005), about 3.3, and item 99 at
      // about 19.95.
      const double r = 2 + 18 * std::sqrt((i + 0.5) / count);
      platform::GameObject* item = engine.CreateGameObject("Collectible");
      item->transform().localPosition = {static_cast<float>(r * std::sin(a)), 0, static_cast<float>(r * std::cos(a))};
      item->AddComponent<platform::SpriteRenderer>()->sprite = sprite;
      item->AddComponent<platform::SphereCollider>()->radius = 1.5f;
      engine.CreateGameObject("Light", &item->transform())->AddComponent<platform::Halo>()->size = 1.5f;
    }
    // One frame runs before any timing, so the new components' first tick is not measured.
    engine.Tick(1.0 / 60);
  }
  // Owns the objects that camera points into, so that pointer must not outlive it.
  platform::Engine engine;
  platform::Camera* camera = nullptr;
};

// The ray is computed once, outside the loop. Its limit of 500 reaches well past the outermost
// collider, so distance rules none out.
void BM_TapRaycast(benchmark::State& state) {
  CollectibleScene scene(static_cast<int>(state.range(0)));
  const platform::Ray ray = scene.camera->ScreenPointToRay({540, 960, 0});
  for (auto _ : state) {
    platform::RaycastHit hit;
    benchmark::DoNotOptimize(platform::Physics::Raycast(ray, hit, 500));
  }
  // Counts colliders rather than casts: 10 iterations over 1,000 collectibles make 10,000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TapRaycast)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The renderer is kept across iterations and the engine is not ticked between them, so the figure
// is for repeated drawing of an unchanged scene.
void BM_CameraViewDraw(benchmark::State& state) {
  CollectibleScene scene(static_cast<int>(state.range(0)));
  platform::render::Renderer renderer;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(scene.engine));
}
BENCHMARK(BM_CameraViewDraw)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

// The names looked up below must match a registered benchmark and its Arg, so changing either
// means changing the lookup too.
int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  bench::Report({"camera view: tap ray cast among 1,000 collectibles",
                 bench::Get(runs, "BM_TapRaycast/1000").realMicros, "", 0, "us", bench::Better::Lower,
                 bench::GoalOn::None, 0});
  // Microseconds become milliseconds here: 2,500 is reported as 2.5, against a goal of 16.
  bench::Report({"camera view: drawing 100 collectibles", bench::Get(runs, "BM_CameraViewDraw/100").realMicros / 1000,
                 "", 0, "ms", bench::Better::Lower, bench::GoalOn::Value, 16});
  return 0;
}
