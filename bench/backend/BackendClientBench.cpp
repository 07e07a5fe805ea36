// Figures of the app's backend client on its main loop, against the reference server in the
// same process on loopback:
//   - cold start to the login form, and a remembered login from its request to LoginSuccess;
//   - one operation end to end (connectivity probe, then the POST), median of many;
//   - 200 operations started in one frame: how fast they are answered, beside bare libcurl
//     clients over as many connections, and the frame times of the main loop meanwhile;
//   - the map screen's frames with 1,000 markers while its tiles come from the server.
// Prints its figures; run it from a Release build.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/map/SpawnOnMap.h"
#include "app/search/CatagoriesManager.h"
#include "bench/support/BareCurl.h"
#include "bench/support/Figures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/render/MainLoop.h"
#include "platform/render/Renderer.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "scene/MainScreens.h"
#include "server/core/DemoAccount.h"
#include "tests/support/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The benchmark measures the app, not a key store: the remembered password is kept in memory.
class MemoryStore : public platform::storage::CredentialStore {
 public:
  bool Available() override { return true; }
  platform::Result<void> Store(std::string_view k, std::string_view v) override {
    values_[std::string(k)] = std::string(v);
    return {};
  }
  std::optional<std::string> Lookup(std::string_view k) override {
    auto it = values_.find(std::string(k));
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  platform::Result<void> Clear(std::string_view k) override {
    values_.erase(std::string(k));
    return {};
  }

 private:
  std::map<std::string, std::string> values_;
};

bool Sent(platform::Engine& e, const std::string& event) {
  auto* nav = e.FindObjectOfType<platform::nav::Navigation>();
  return nav && std::find(nav->history().begin(), nav->history().end(), event) != nav->history().end();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main() {
  platform::Debug::SetQuiet(true);
  testsupport::DemoServer backend("wm-bench-backend");
  backend.options.baseMapPath = std::string(WAYMARK_BIN_DIR) + "/basemap.bin";
  const std::filesystem::path dir = backend.Folder();  // the app's settings and tiles beside the server's files
  if (auto started = backend.Start(); !started) {
    std::fprintf(stderr, "server: %s\n", started.error().c_str());
    return 1;
  }
  auto& settings = app::BackendSettings::Current();
  settings.BASEURL = backend.BaseUrl();
  settings.probeUrl = backend.ProbeUrl();
  platform::storage::Storage::UseSettingsFolder(dir / "settings");
  platform::storage::Storage::UseCredentials(std::make_unique<MemoryStore>());

  const double frame = 1.0 / 60;

  // The map draws the server's own tiles, as the app does against its embedded server.
  scene::SetTileUrlTemplate(backend->PublicUrl() + "/tiles/{z}/{x}/{y}.png");
  scene::SetTileCacheFolder((dir / "tile-cache").string());

  // Cold start: from nothing to the built scene and its first frame (the login form exists).
  {
    const auto t0 = Clock::now();
    auto engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    engine->LoadSceneNow(scene::kBootScene);
    engine->Tick(frame);
    platform::render::Renderer renderer;
    renderer.Render(*engine);  // the first picture, as a window would present it
    const auto t1 = Clock::now();
    // The form is shown after the app's own half-second wait; run it without wall-clock pacing.
    while (!Sent(*engine, app::names::event::kNoRemember)) engine->Tick(frame);
    const auto t2 = Clock::now();
    std::printf("cold start to the login form built and drawn once: %.2f ms\n", Ms(t1 - t0));
    bench::Report({"cold start to the first frame drawn (headless)", Ms(t1 - t0), "", 0, "ms", bench::Better::Lower,
                   bench::GoalOn::Value, 300});
    std::printf("  ... and past the 0.5 s wait (app time compressed): %.2f ms of wall time\n", Ms(t2 - t0));
  }

  // Remembered login: the request goes out after the app's one-second wait; from there.
  {
    auto& stored = platform::storage::Storage::Settings();
    stored.SetInt("REMEMBER", 1);
    stored.SetString("ID", server::kDemoEmail);
    (void)platform::storage::Storage::Credentials().Store("PASSWORD", server::kDemoPassword);  // in memory: never fails
    platform::Debug::Capture log;
    auto engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    engine->LoadSceneNow(scene::kBootScene);
    // The app's clock runs ahead of the wall clock here, while the key store answers on a
    // thread of its own: each frame leaves it a millisecond, so that on a busy machine the app
    // does not give up on it before it is scheduled (and the login it waits for never starts).
    while (!log.Contains("Login API")) {
      engine->Tick(frame);
      if (log.Contains("did not hand over")) {
        std::fprintf(stderr, "the remembered login gave up on the key store\n");
        return 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto sent = Clock::now();
    while (!Sent(*engine, app::names::event::kLoginSuccess)) engine->Tick(frame);
    std::printf("remembered login, request to LoginSuccess: %.2f ms (argon2id check on the server included)\n",
                Ms(Clock::now() - sent));
    stored.SetInt("REMEMBER", 0);
  }

  auto engine = std::make_unique<platform::Engine>();
  scene::RegisterScenes(*engine);
  engine->LoadSceneNow(scene::kBootScene);
  for (int i = 0; i < 30; ++i) engine->Tick(frame);  // start-up probe

  // One operation end to end: probe, then the POST, measured to its callback; and the same
  // two round trips in bare libcurl against the same server, taken in turns with ours so
  // that both see the same moments of a shared machine.
  {
    const int n = bench::Smoke() ? 5 : 400;
    std::vector<double> times;
    std::vector<double> bare;
    // Through the executables' main loop, which sleeps out each frame while work is in flight
    // unless the work ends first.
    platform::render::MainLoop loop(*engine, platform::render::MainLoopSettings{frame, 0});
    bench::BareCurl curl;
    const std::string body = std::string("user_id=1&token=") + settings.USERTOKEN + "&sortby=category&name=pyramid";
    for (int i = 0; i < n; ++i) {
      bool done = false;
      const auto t0 = Clock::now();
      app::APIManager::Instance().OnSearch("1", "pyramid", [&](const std::string&) { done = true; });
      while (!done) loop.Frame();
      times.push_back(Ms(Clock::now() - t0));
      const auto b0 = Clock::now();
      if (!curl.Get(backend.ProbeUrl()) || !curl.Post(backend.BaseUrl() + "getplacebyname.php", body)) {
        std::fprintf(stderr, "bare libcurl round trip failed\n");
        return 1;
      }
      bare.push_back(Ms(Clock::now() - b0));
    }
    std::printf("one operation end to end (probe + POST, kept-alive): median %.3f ms, p99 %.3f ms\n",
                Percentile(times, 0.5), Percentile(times, 0.99));
    bench::Report({"one operation (probe + POST) through the main loop", Percentile(times, 0.5),
                   "bare libcurl, two round trips", Percentile(bare, 0.5), "ms", bench::Better::Lower,
                   bench::GoalOn::Ratio, 1.3});
  }

  // 200 operations in flight at once: how long each frame of the main loop takes meanwhile.
  {
    int answers = 0;
    const int n = 200;
    std::vector<double> frames;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i)
      app::APIManager::Instance().OnCheckAround("1", "31.23369", "30.04784", "100", i % 2 ? "QR" : "AR",
                                                [&](const std::string&) { ++answers; });
    const double startFrame = Ms(Clock::now() - t0);
    while (answers < n) {
      const auto f0 = Clock::now();
      engine->Tick(frame);
      frames.push_back(Ms(Clock::now() - f0));
    }
    const double total = Ms(Clock::now() - t0);
    std::printf("200 operations in flight: started in %.2f ms; all answered after %.1f ms over %zu frames\n",
                startFrame, total, frames.size());
    std::printf("  frame time while they run: median %.3f ms, p99 %.3f ms, max %.3f ms\n", Percentile(frames, 0.5),
                Percentile(frames, 0.99), Percentile(frames, 1.0));
    // The same 200 probes and POSTs from bare libcurl over as many connections as the web
    // layer opens to one host (8): one blocking client on each, in threads of its own.
    const std::string body = std::string("user_id=1&token=") + settings.USERTOKEN +
                             "&latitude=31.23369&longitude=30.04784&radius=100&type=QR";
    const int clients = 8;
    std::atomic<int> failures{0};
    const auto b0 = Clock::now();
    {
      std::vector<std::thread> threads;
      for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
          bench::BareCurl curl;
          for (int i = 0; i < n / clients; ++i)
            if (!curl.Get(backend.ProbeUrl()) || !curl.Post(backend.BaseUrl() + "getplacebyname.php", body)) ++failures;
        });
      for (std::thread& t : threads) t.join();
    }
    const double bareTotal = Ms(Clock::now() - b0);
    if (failures > 0) {
      std::fprintf(stderr, "bare libcurl operations failed: %d\n", failures.load());
      return 1;
    }
    bench::Report({"200 operations in flight", n / (total / 1000), "bare libcurl, 8 blocking clients",
                   n / (bareTotal / 1000), "operations/s", bench::Better::Higher, bench::GoalOn::Value, 8000});
    bench::Report({"longest main-loop frame with 200 in flight", Percentile(frames, 1.0), "", 0, "ms",
                   bench::Better::Lower, bench::GoalOn::Value, 1.0});
  }
  // The map screen with 1,000 markers while its tiles come from the server: how long a frame
  // (the update and the drawing) takes.
  {
    platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
    engine->Tick(frame);
    if (app::SpawnOnMap* spawner = app::CatagoriesManager::Instance()._spawnOnMap.Get()) {
      for (int i = 0; i < 1000; ++i) {
        const double a = i * 2.399963;  // golden angle: no two markers coincide
        const double r = 0.02 * std::sqrt((i + 0.5) / 1000);
        spawner->SpwanMark({30.04784 + r * std::sin(a), 31.23369 + r * std::cos(a)}, "Place", "", "", false);
      }
    }
    platform::render::Renderer renderer;
    std::vector<double> frames;
    const int count = bench::Smoke() ? 10 : 240;
    for (int i = 0; i < count; ++i) {
      const auto f0 = Clock::now();
      engine->Tick(frame);
      renderer.Render(*engine);
      frames.push_back(Ms(Clock::now() - f0));
    }
    bench::Report({"map screen frame with 1,000 markers, tiles loading (p99)", Percentile(frames, 0.99), "", 0, "ms",
                   bench::Better::Lower, bench::GoalOn::Value, 8});
  }
  engine.reset();
  backend.Stop();
  return 0;
}
