// The app in a real window on the display in DISPLAY (scripts/bench starts an Xvfb of its own
// for it when there is none; without a display both figures are reported as skipped):
//   - cold start to the first frame in a window: from nothing to the boot scene built, the
//     window open and its first picture presented on the X server (in this process, as
//     `waymark` does it: the window first, then the scene);
//   - the app's peak memory running in a window: `waymark --window on` against a reference
//     server the benchmark starts, logged in to the map through the X server (clicks and
//     typing sent with XTest where the form is drawn), read from the kernel's accounting of the
//     child once it is stopped.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/SceneNames.h"
#include "app/backend/BackendSettings.h"
#include "bench/support/Child.h"
#include "bench/support/DemoServerChild.h"
#include "bench/support/Figures.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageCodec.h"
#include "platform/nav/Popup.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "server/core/DemoAccount.h"
#include "tests/platform/render/ReferencePicture.h"
#include "tests/support/AppWindowOnX.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/XServerClient.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

const bench::Figure kColdStart{
    "cold start to the first frame in a window", 0, "", 0, "ms", bench::Better::Lower, bench::GoalOn::Value, 300};
const bench::Figure kMemory{
    "app: peak memory running in a window", 0, "", 0, "MiB", bench::Better::Lower, bench::GoalOn::Value, 80};

void Skip(const std::string& why) {
  for (const bench::Figure& f : {kColdStart, kMemory}) bench::ReportSkipped(f, why);
}

// Waits (at most `seconds` of wall time) until `done` holds.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool FileHas(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  return all.str().find(text) != std::string::npos;
}

// Where the login form's controls are drawn in a window of the default size: the centres of
// the e-mail and password fields and of the log-in button, in window pixels.
struct LoginForm {
  int emailX = 0, emailY = 0, passwordX = 0, passwordY = 0, buttonX = 0, buttonY = 0;
  platform::Texture picture;  // the form as it is drawn, before anything is typed
};

bool Centre(platform::render::Window& window, const std::string& path, int& x, int& y) {
  for (const auto& row : window.renderer()->layout().rows())
    if (const platform::GameObject* o = row.object.Get(); o && o->Path() == path) {
      x = row.box.x + row.box.width / 2;
      y = row.box.y + row.box.height / 2;
      return true;
    }
  return false;
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    Skip("no display (DISPLAY is not set)");
    return 0;
  }
  platform::Result<std::unique_ptr<testsupport::XServerClient>> connected = testsupport::XServerClient::Connect();
  if (!connected) {
    Skip(connected.error());
    return 0;
  }
  testsupport::XServerClient& x = **connected;

  const fs::path home = fs::temp_directory_path() / ("wm-bench-window-" + std::to_string(::getpid()));
  fs::create_directories(home / "settings");
  fs::create_directories(home / "bench-settings");
  const int port = testsupport::FreeLoopbackPort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  // The cold start, with a backend nobody listens on yet: the first frame waits for nothing.
  LoginForm form;
  {
    platform::storage::Storage::UseSettingsFolder(home / "bench-settings");
    app::BackendSettings::Current().BASEURL = base + "/api/";
    app::BackendSettings::Current().probeUrl = base + "/ping";
    const auto t0 = Clock::now();
    platform::render::Window window;
    if (const platform::Result<void> opened = window.Open("Waymark"); !opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      return 1;
    }
    platform::Engine engine;
    scene::RegisterScenes(engine);
    engine.LoadSceneNow(scene::kBootScene);
    testsupport::WindowFrame(window, engine, 1.0 / 60);  // on the X server once this returns (SDL waits for it)
    const auto t1 = Clock::now();
    bench::Figure cold = kColdStart;
    cold.waymark = Ms(t1 - t0);
    bench::Report(cold);

    // The form shows after the app's half-second wait; its layout tells where to click.
    platform::GameObject* login = engine.Find(app::names::ScreenPath(app::names::screen::kLogin));
    for (int frame = 0; login && frame < 300 && !login->activeInHierarchy(); ++frame) engine.Tick(1.0 / 30);
    // Nobody answers here, so the connectivity message may be up; the app's own has a server.
    if (platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
        internet && internet->IsShown())
      internet->Hide();
    engine.Tick(1.0 / 30);
    window.Present(engine);
    form.picture = window.renderer()->ToTexture();
    if (!Centre(window, app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kEmail,
                form.emailX, form.emailY) ||
        !Centre(window, app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kPassword,
                form.passwordX, form.passwordY) ||
        !Centre(window, app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton,
                form.buttonX, form.buttonY)) {
      std::fprintf(stderr, "the login form is not drawn\n");
      return 1;
    }
  }

  // The window above is closed; once the server has let it go, the one titled "Waymark" is the app's.
  if (!WaitFor([&] { return x.FindWindow("Waymark") == 0; }, 10)) {
    std::fprintf(stderr, "the benchmark's own window stays on the X server\n");
    return 1;
  }
  const std::string bin = WAYMARK_BIN_DIR;
  bench::DemoServerChild backend(bin, home, port);
  if (!backend.WaitListening(10)) {
    std::fprintf(stderr, "the reference server did not start\n");
    return 1;
  }
  const fs::path log = home / "waymark.log";
  testsupport::ChildProcess app({bin + "/waymark", "--window", "on", "--server", "none", "--base-url", base + "/api/",
                                 "--probe-url", base + "/ping", "--tile-url", base + "/tiles/{z}/{x}/{y}.png",
                                 "--settings-dir", (home / "settings").string(), "--log", log.string()},
                                SIGTERM, {}, {}, bench::OwnHome(home, bench::Display::Keep));
  if (!app.Running()) {
    std::fprintf(stderr, "cannot start %s/waymark\n", bin.c_str());
    return 1;
  }
  unsigned long window = 0;
  const bool found = WaitFor([&] { return (window = x.FindWindow("Waymark")) != 0; }, 20);
  // Each step waits for the window to show what it should: the form as drawn here, then the
  // field's focus edge after a click (typing before the app took the click would be lost), the
  // typed text, and so on.
  platform::Texture now;
  const auto looksLike = [&](const platform::Texture& expected) {
    now = x.Grab(window);
    // SDL may replace its first window as it sets up (it does to show the picture through
    // OpenGL, which SDL_FRAMEBUFFER_ACCELERATION can ask for): then the one titled "Waymark"
    // now is the app's.
    if (now.empty()) window = x.FindWindow("Waymark");
    return now.width == expected.width && now.height == expected.height &&
           rendertest::ComparePictures(now, expected, rendertest::kReferenceTolerance).off == 0;
  };
  const auto changed = [&] {
    const platform::Texture before = now;
    return WaitFor([&] { return !looksLike(before); }, 10);
  };
  const bool shown = found && WaitFor([&] { return looksLike(form.picture); }, 20);
  bool loggedIn = false;
  if (shown) {
    x.Focus(window);
    x.Click(window, form.emailX, form.emailY);
    const bool typed = changed() && x.Type(server::kDemoEmail) && changed();
    x.Click(window, form.passwordX, form.passwordY);
    const bool typedPassword = typed && changed() && x.Type(server::kDemoPassword) && changed();
    x.Click(window, form.buttonX, form.buttonY);
    if (!typedPassword) std::fprintf(stderr, "the form did not take the clicks and typing\n");
    // The map screen asks the server what is around; then its tiles load and are drawn.
    loggedIn = typedPassword && WaitFor([&] { return FileHas(log, "Check Around Data: "); }, 60);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  }
  const std::optional<testsupport::ChildEnd> ended = app.Stop(SIGTERM);
  std::error_code ec;
  if (!shown || !loggedIn || !ended) {
    // What the window showed last, for a person to look at.
    const fs::path last = home / "last-window.png";
    if (const platform::Result<std::vector<std::uint8_t>> png = platform::EncodePng(now); png) {
      std::ofstream out(last, std::ios::binary);
      out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    std::fprintf(stderr, "the app in its window %s (log: %s, its last picture: %s)\n",
                 !found      ? "never showed"
                 : !shown    ? "never showed the login form"
                 : !loggedIn ? "did not reach the map"
                             : "could not be stopped",
                 log.c_str(), last.c_str());
    return 1;
  }
  fs::remove_all(home, ec);
  bench::Figure memory = kMemory;
  memory.waymark = static_cast<double>(ended->peakRssKiB) / 1024.0;
  bench::Report(memory);
  return 0;
}
