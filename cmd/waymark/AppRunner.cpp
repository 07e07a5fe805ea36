#include "AppRunner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/OperationCatalog.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/gallery/Gallery.h"
#include "platform/nav/Popup.h"
#include "platform/render/MainLoop.h"
#include "platform/render/Scenario.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/web/UrlOrigin.h"
#include "platform/web/WebRequest.h"
#include "scene/BootScene.h"

namespace waymark {

using platform::Debug;
using platform::Engine;
using platform::render::MainLoop;
using platform::render::MainLoopSettings;

namespace {
void Boot(Engine& engine) {
  scene::RegisterScenes(engine);
  engine.LoadSceneNow(scene::kBootScene);
}
}  // namespace

int RunScenario(const RunOptions& options) {
  // The demo is installed next to the executable, so an installed app finds it as a built one.
  std::string path = options.scenario;
  if (path.empty()) {
    std::error_code error;
    // For a binary in /opt/bin this gives /opt/bin/demo.scenario, whatever the working directory.
    // The error_code form does not throw: on failure the path is empty and the demo is looked for
    // as plain demo.scenario.
    path = (std::filesystem::canonical("/proc/self/exe", error).parent_path() / "demo.scenario").string();
  }
  platform::Result<platform::render::Scenario> loaded = platform::render::Scenario::Load(path);
  if (!loaded) {
    std::cerr << loaded.error() << "\n";
    return 2;
  }
  platform::render::Scenario scenario = *std::move(loaded);
  // Steps for what a person does outside the app's own controls.
  scenario.AddVerb("pick", 1, [](const std::vector<std::string>& args) -> platform::Result<void> {
    platform::gallery::Gallery::Picker().SetNextPick(args[0]);
    return {};
  });
  scenario.AddVerb("cancel-pick", 0, [](const std::vector<std::string>&) -> platform::Result<void> {
    platform::gallery::Gallery::Picker().Cancel();
    return {};
  });
  // Declared before the engine, so it is destroyed after it.
  Debug::Capture log;
  Engine engine;
  // This verb is added after the others because its lambda needs the engine, held by reference.
  // The size changes only when both numbers are given: "shot.png 800 600" asks for 800 by 600,
  // "shot.png 800" keeps the default.
  scenario.AddVerb("screenshot", 1, [&engine](const std::vector<std::string>& args) {
    int width = platform::render::Renderer::kDefaultWidth, height = platform::render::Renderer::kDefaultHeight;
    if (args.size() >= 3) {
      width = std::atoi(args[1].c_str());
      height = std::atoi(args[2].c_str());
    }
    return platform::render::Screenshot(engine, args[0], width, height);
  });
  MainLoop loop(engine, MainLoopSettings{1.0 / 30, options.speed});
  Boot(engine);
  const platform::Result<std::size_t> stepsRun = scenario.Run(loop, log);
  if (!stepsRun) {
    std::cerr << "scenario failed: " << stepsRun.error() << "\n";
    return 1;
  }
  std::cout << "scenario passed: " << path << " (" << *stepsRun << " steps)\n";
  return 0;
}

int RunWindow(const RunOptions& options) {
  Engine engine;
  platform::render::Window window;
  window.SetSafeArea(options.screen.safeArea);
  if (const platform::Result<void> opened = window.Open("Waymark", options.screen.width, options.screen.height);
      !opened) {
    std::cerr << opened.error() << "\n";
    return 2;
  }
  // In a window a pick that no scenario answers goes to the desktop's file chooser.
  platform::gallery::Gallery::Picker().UseChooser(platform::gallery::ImagePicker::DesktopChooser());
  // In a window app time is the wall clock's.
  MainLoop loop(engine, MainLoopSettings{1.0 / 60, 1});
  Boot(engine);
  (void)options;
  while (window.PumpEvents()) {
    loop.Frame();
    window.Present(engine);
  }
  return 0;
}

int RunCall(const RunOptions& options) {
  if (options.callArgs.empty()) {
    std::cerr << "usage: waymark call OPERATION ARG...\noperations:\n";
    for (const auto& op : app::Operations()) std::cerr << "  " << app::Usage(op) << "\n";
    return 2;
  }
  // Standard output is the answer and standard error why there is none: the app's own log
  // lines (which quote each answer) would bury both. Errors still show; --log still gets all.
  Debug::SetQuiet(true);
  Engine engine;
  MainLoop loop(engine, MainLoopSettings{1.0 / 30, 0});
  Boot(engine);
  bool answered = false;
  std::string body;
  const std::vector<std::string> args(options.callArgs.begin() + 1, options.callArgs.end());
  const platform::Result<void> started =
      app::InvokeOperation(app::APIManager::Instance(), options.callArgs[0], args, [&](const std::string& b) {
        answered = true;
        body = b;
      });
  if (!started) {
    std::cerr << started.error() << "\n";
    return 2;
  }
  auto failed = [] {
    auto* popup = platform::nav::Popup::Find(app::names::popup::kInternet);
    return popup && popup->IsShown();
  };
  // Network waits are paced in real time, so this bounds the call by the web layer's limits.
  loop.RunUntil([&] { return answered || failed(); }, 120);
  if (answered) {
    std::cout << body << std::flush;
    if (!body.empty() && body.back() != '\n') std::cout << "\n";
    return 0;
  }
  auto* popup = platform::nav::Popup::Find(app::names::popup::kInternet);
  const std::string said = popup && !popup->labels().empty() ? popup->labels().front() : std::string("no answer");
  // The popup's words are for a phone off the network; a backend on this very machine that
  // does not answer is a server that is not running there, whatever the network does.
  const std::string probeUrl = app::BackendSettings::Current().probeUrl;
  const platform::Result<platform::web::UrlOrigin> probe = platform::web::UrlOrigin::Parse(probeUrl);
  if (said == app::APIManager::kNoInternet && probe && probe->IsLoopback()) {
    std::cerr << "waymark: no server answers at " << probe->Text() << " (" << probeUrl
              << "): is waymark-server running there?\n";
    return 1;
  }
  std::cerr << said << "\n";
  return 1;
}

}  // namespace waymark
