// What a frame of a screen full of text costs: twelve labels of a few lines each, alone and
// under a popup whose message takes a dozen, drawn as the map screen is, every frame, with
// nothing changed between frames; and the same frame when one label's text changes each time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/Figures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "scene/SceneKit.h"

namespace {

// Builds a scene of twelve labels, with or without a popup on show, and times repeated calls of
// Renderer::Render on it. TextScreen makes the nodes and ticks the engine once; after that the
// benchmarks only render, so engine ticks stay out of the figures. One benchmark also gives a
// label new text before each render. main converts the times to milliseconds and reports each with
// its own goal.
const char* const kSentences[] = {
    "You can check in at Egyptian Museum from your position on Tahrir Square once you are within a hundred metres.",
    "Golden Scarab of Egyptian Museum: 10 reward points, collected by 24 people this week.",
    "The museum of antiquities on Tahrir Square, open every day from nine in the morning.",
    "\u0627\u0644\u0645\u062a\u062d\u0641 \u0627\u0644\u0645\u0635\u0631\u064a \u0641\u064a "
    "\u0645\u064a\u062f\u0627\u0646 "
    "\u0627\u0644\u062a\u062d\u0631\u064a\u0631\u060c \u0627\u0644\u0642\u0627\u0647\u0631\u0629 (Cairo)",
};

struct TextScreen {
  explicit TextScreen(bool withPopup) {
    platform::Debug::SetQuiet(true);
    platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
    canvas->AddComponent<platform::render::SceneView>();
    platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
    platform::GameObject* popups = scene::MakeNode(engine, &canvas->transform(), "Popups");
    platform::GameObject* screen = scene::MakeNode(engine, &screens->transform(), "Places");
    // The four sentences are taken in turn, label 5 getting number 5 % 4 = 1, so each appears
    // three times, including the one that mixes right-to-left Arabic with Latin letters.
    for (int i = 0; i < 12; ++i)
      labels.push_back(scene::MakeText(engine, &screen->transform(), "Label" + std::to_string(i), kSentences[i % 4]));
    // The popup is made and given its message in both cases and only Show() depends on the flag,
    // so the two scenes hold the same nodes.
    platform::nav::Popup* popup = scene::MakePopup(engine, &popups->transform(), "InternetPopup");
    std::string message;
    for (const char* s : kSentences) message += std::string(s) + " ";
    // The four sentences joined and then doubled: eight in one message.
    popup->SetLabels({message + message});
    if (withPopup) popup->Show();
    engine.Tick(1.0 / 30);
  }
  platform::Engine engine;
  std::vector<platform::ui::Text*> labels;
};

void BM_LabelsFrame(benchmark::State& state) {
  TextScreen screen(false);
  // One renderer serves the whole loop, so anything it keeps from one frame is there for the next.
  // A renderer made per iteration would measure a first frame each time.
  platform::render::Renderer renderer;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(screen.engine));
}
BENCHMARK(BM_LabelsFrame)->Unit(benchmark::kMillisecond);

void BM_TextFrame(benchmark::State& state) {
  TextScreen screen(true);
  platform::render::Renderer renderer;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(screen.engine));
}
BENCHMARK(BM_TextFrame)->Unit(benchmark::kMillisecond);

void BM_TextFrameOneLabelChanging(benchmark::State& state) {
  TextScreen screen(true);
  platform::render::Renderer renderer;
  int frame = 0;
  for (auto _ : state) {
    // The growing number makes the text differ on every frame, while the other eleven labels stay
    // as they were. Building the string is timed along with the render.
    screen.labels[0]->text = std::string(kSentences[0]) + " " + std::to_string(++frame);
    benchmark::DoNotOptimize(renderer.Render(screen.engine));
  }
}
BENCHMARK(BM_TextFrameOneLabelChanging)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  // Unit() affects only the benchmark's own printout; realMicros is still in microseconds, so 1500
  // becomes 1.5 here and compares with the goal of 2 ms.
  bench::Report({"a frame of twelve wrapped labels", bench::Get(runs, "BM_LabelsFrame").realMicros / 1000, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::Value, 2});
  bench::Report({"a frame of twelve wrapped labels under a popup of a long message",
                 bench::Get(runs, "BM_TextFrame").realMicros / 1000, "", 0, "ms", bench::Better::Lower,
                 bench::GoalOn::Value, 4});
  bench::Report({"the same frame with one label's text changing every frame",
                 bench::Get(runs, "BM_TextFrameOneLabelChanging").realMicros / 1000, "", 0, "ms", bench::Better::Lower,
                 bench::GoalOn::Value, 8});
  return 0;
}
