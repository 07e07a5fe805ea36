// waymark: the app. With no arguments it starts the local reference server with demo data
// and shows the app in a window where there is a display, else plays the demo scenario
// headless against it; `--scenario FILE` plays a scenario; `waymark call OPERATION ARG...`
// runs one backend operation against the configured backend; `waymark geocode TEXT ...` runs
// one forward geocoder search; `waymark scan FILE...` reads the QR code of pictures.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "DeviceSetup.h"
#include "GeocodeCommand.h"
#include "ScanCommand.h"
#include "ServerProcess.h"
#include "app/backend/BackendSettings.h"
#include "platform/engine/Config.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Result.h"
#include "platform/map/WebTileFetcher.h"
#include "platform/render/Window.h"
#include "platform/web/WebSettings.h"
#include "scene/CalendarScreen.h"
#include "scene/MainScreens.h"

namespace {

std::vector<platform::ConfigKey> AllKeys() {
  auto keys = app::BackendSettings::ConfigKeys();
  keys.push_back({"server", "WAYMARK_SERVER", "embedded"});  // embedded | none
  keys.push_back({"scenario", "WAYMARK_SCENARIO", ""});
  keys.push_back({"speed", "WAYMARK_SPEED", "20"});
  keys.push_back({"log", "WAYMARK_LOG", ""});
  keys.push_back({"connect-timeout", "WAYMARK_CONNECT_TIMEOUT", "15"});
  keys.push_back({"request-timeout", "WAYMARK_REQUEST_TIMEOUT", "60"});
  keys.push_back({"location", "WAYMARK_LOCATION", waymark::DeviceOptions{}.location});
  keys.push_back({"location-enabled", "WAYMARK_LOCATION_ENABLED", "on"});
  keys.push_back({"permissions", "WAYMARK_PERMISSIONS", "grant"});
  keys.push_back({"settings-dir", "WAYMARK_SETTINGS_DIR", ""});
  keys.push_back({"tile-url", "WAYMARK_TILE_URL", ""});
  keys.push_back({"calendar-dir", "WAYMARK_CALENDAR_DIR", ""});  // empty: the documents folder
  keys.push_back({"window", "WAYMARK_WINDOW", "auto"});          // auto | on | off
  keys.push_back({"geocoder", "WAYMARK_GEOCODER", "embedded"});  // embedded | URL
  keys.push_back({"camera", "WAYMARK_CAMERA", waymark::DeviceOptions{}.camera});
  keys.push_back({"screen", "WAYMARK_SCREEN", "desktop"});  // desktop | phone | WxH points
  keys.push_back({"safe-area", "WAYMARK_SAFE_AREA", ""});   // T,R,B,L points; empty: the screen's
  return keys;
}

void Usage(std::ostream& out = std::cerr) {
  out << "usage: waymark [--help] [--version] [--scenario FILE] [--speed N] [--server embedded|none] [--log FILE]\n"
         "               [--base-url URL] [--token TOKEN] [--probe-url URL] [--config FILE]\n"
         "               [--location fixed:LAT,LON|track:FILE[@SPEED]|gpsd[:HOST:PORT]|none]\n"
         "               [--location-enabled on|off] [--permissions grant|deny] [--settings-dir DIR]\n"
         "               [--tile-url https://HOST/{z}/{x}/{y}.png] [--window auto|on|off] [--calendar-dir DIR]\n"
         "               [--geocoder embedded|URL] [--camera v4l2:DEVICE[@WxH]|folder:DIR[@FPS]|image:FILE]\n"
         "               [--connect-timeout SECONDS] [--request-timeout SECONDS] [--allow-insecure-http]\n"
         "               [--screen desktop|phone|WxH] [--safe-area TOP,RIGHT,BOTTOM,LEFT]\n"
         "       waymark call OPERATION ARG...   (against --base-url; see `waymark call`)\n"
         "       waymark geocode TEXT [--near LAT,LON] [--country CC] [--limit N]\n"
         "       waymark scan FILE...   (the QR code of each PNG or JPEG picture)\n";
}

// A setting that is a number of seconds or a rate: the whole text a plain decimal number
// ("2", "0.5", "1e3"), never "fast", "3x", "nan" or "inf". A speed may be 0 (as fast as the
// machine goes) but not below; a time-out is above 0 and at most a day, which its count of
// milliseconds always holds.
enum class NumberKind { Speed, Seconds };
platform::Result<double> ReadNumber(const platform::Config& config, const std::string& name, NumberKind kind) {
  constexpr double kDay = 24 * 60 * 60;
  const std::string text = config.Get(name);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  const bool number = !text.empty() && error == std::errc() && stop == end && std::isfinite(value);
  const bool speed = kind == NumberKind::Speed;
  if (number && (speed ? value >= 0 : value > 0 && value <= kDay)) return value;
  return platform::Failure("waymark: --" + name + " takes a number " +
                           (speed ? "of 0 or more" : "of seconds above 0, at most 86400") + ", not '" + text + "'");
}

// "unknown flag --bogus" (without any =value), or "unexpected argument WORD".
std::string UnknownArgument(const std::string& arg) {
  if (arg.rfind('-', 0) != 0) return "unexpected argument " + arg;
  return "unknown flag " + arg.substr(0, arg.find('='));
}

}  // namespace

int main(int argc, char** argv) {
  // A peer that closes its socket (gpsd, a server) must end a transfer, not the app.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  // Settings may stand before or after "call" (waymark --base-url URL call OP ... or
  // waymark call --base-url URL OP ...); from the operation's name on, every word is the
  // operation's own argument, never read as a setting, whatever it looks like.
  const auto keys = AllKeys();
  auto isSetting = [&](const std::string& a) {
    if (a.rfind("--", 0) != 0) return false;
    const std::string name = a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
    return name == "config" || std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.name == name; });
  };
  // After "geocode", the words that are not settings are the search's own (its text and
  // --near, --country, --limit).
  // After "scan", every word that is not a setting is a file to read.
  std::vector<std::string> settings, callArgs, geocodeArgs, scanFiles;
  bool call = false;
  bool geocode = false;
  bool scan = false;
  bool allowInsecureHttp = false;  // a flag without a value, which the settings cannot hold
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!call && !geocode && !scan && (a == "--help" || a == "-h")) {
      Usage(std::cout);
      return 0;
    }
    if (!call && !geocode && !scan && a == "--version") {
      std::cout << "waymark " << WAYMARK_VERSION << "\n";
      return 0;
    }
    if (a == "--allow-insecure-http") {
      allowInsecureHttp = true;
    } else if (isSetting(a)) {
      // A flag left without its value is as much a mistake as an unknown one: running on
      // would quietly use some other value than the one meant.
      if (a.find('=') == std::string::npos && i + 1 == args.size()) {
        std::cerr << "waymark: " << a << " needs a value\n";
        Usage();
        return 2;
      }
      settings.push_back(a);
      if (a.find('=') == std::string::npos) settings.push_back(args[++i]);
    } else if (!call && !geocode && !scan && a == "call") {
      call = true;
    } else if (!call && !geocode && !scan && a == "geocode") {
      geocode = true;
    } else if (!call && !geocode && !scan && a == "scan") {
      scan = true;
    } else if (scan) {
      scanFiles.push_back(a);
    } else if (geocode) {
      geocodeArgs.push_back(a);
    } else if (call) {
      callArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    } else {
      settings.push_back(a);  // reported as unknown below
    }
  }
  args = settings;

  platform::Config config(keys);
  for (const auto& e : config.Load(args, platform::Config::UserConfigPath("waymark.conf"))) std::cerr << e << "\n";
  // A mistyped flag stops here, before anything starts, and says which word it was.
  if (!config.Remaining().empty()) {
    for (const auto& a : config.Remaining()) std::cerr << "waymark: " << UnknownArgument(a) << "\n";
    Usage();
    return 2;
  }
  if (geocode) return waymark::RunGeocode(geocodeArgs, config.Get("geocoder"));
  if (scan) return waymark::RunScan(scanFiles);
  app::BackendSettings::Current() = app::BackendSettings::FromConfig(config);
  // Passwords and the token go in every form: a backend reached in clear is refused before
  // anything is sent, unless a lab backend is asked for by name.
  if (app::BackendSettings::Current().SendsFormsInClear() && !allowInsecureHttp) {
    std::cerr << "waymark: the backend " << config.Get("base-url")
              << " is plain http, which would send passwords readable on the way: use an https:// address"
                 " (or --allow-insecure-http for a lab backend)\n";
    return 2;
  }
  // Numbers that are no numbers stop the start as an unknown flag does, rather than running
  // at some default the user did not ask for.
  const platform::Result<double> speed = ReadNumber(config, "speed", NumberKind::Speed);
  const platform::Result<double> connectSeconds = ReadNumber(config, "connect-timeout", NumberKind::Seconds);
  const platform::Result<double> requestSeconds = ReadNumber(config, "request-timeout", NumberKind::Seconds);
  for (const auto* read : {&speed, &connectSeconds, &requestSeconds}) {
    if (!*read) {
      std::cerr << read->error() << "\n";
      Usage();
      return 2;
    }
  }
  platform::web::WebSettings web;
  web.allowInsecureHttp = allowInsecureHttp;
  web.connectTimeoutMs = static_cast<long>(*connectSeconds * 1000);
  web.totalTimeoutMs = static_cast<long>(*requestSeconds * 1000);
  platform::web::SetWebSettings(web);
  if (!config.Get("log").empty() && !platform::Debug::LogToFile(config.Get("log")))
    std::cerr << "cannot write the log to " << config.Get("log") << "\n";

  // A named tile server keeps its tiles in a cache folder of its own.
  const std::string tileUrl = config.Get("tile-url");
  scene::SetTileUrlTemplate(tileUrl);
  if (!tileUrl.empty()) scene::SetTileCacheFolder(platform::map::TileDiskFolder(tileUrl));
  scene::SetCalendarFolder(config.Get("calendar-dir"));
  waymark::DeviceOptions device;
  device.location = config.Get("location");
  device.locationEnabled = config.Get("location-enabled") != "off";
  device.permissions = config.Get("permissions");
  device.settingsDir = config.Get("settings-dir");
  device.geocoder = config.Get("geocoder");
  device.camera = config.Get("camera");
  if (const auto setUp = waymark::SetUpDevice(device); !setUp) {
    std::cerr << setUp.error() << "\n";
    return 2;
  }

  const auto screen = platform::render::ScreenShape::Parse(config.Get("screen"), config.Get("safe-area"));
  if (!screen) {
    std::cerr << "waymark: " << screen.error() << "\n";
    Usage();
    return 2;
  }
  waymark::RunOptions options;
  options.screen = *screen;
  options.scenario = config.Get("scenario");
  options.speed = *speed;
  if (call) {
    options.callArgs = callArgs;
    return waymark::RunCall(options);
  }

  // The embedded default: a local reference server with demo data, unless a backend was named.
  waymark::ServerProcess server;
  const bool backendNamed = config.Get("base-url") != app::BackendSettings::kDefaultBaseUrl;
  if (config.Get("server") == "embedded" && !backendNamed) {
    const auto self = std::filesystem::canonical("/proc/self/exe").parent_path();
    if (const auto started = server.Start((self / "waymark-server").string(), 30); !started) {
      std::cerr << started.error() << "\n";
      return 2;
    }
    app::BackendSettings::Current().BASEURL = server.BaseUrl();
    app::BackendSettings::Current().probeUrl = server.ProbeUrl();
    // Its base map, unless a tile server was named. Its tiles are kept in memory only: they are
    // drawn on loopback by the server of this very build, and a copy kept between runs would
    // show the old map for a week after the base map or its drawing changed.
    if (tileUrl.empty()) {
      scene::SetTileUrlTemplate(server.TileUrlTemplate());
      scene::SetTileCacheFolder("");
    }
    std::cerr << "demo backend at " << server.BaseUrl() << "\n";
  }
  // A window where there is a display and no scenario to play; headless otherwise.
  const std::string window = config.Get("window");
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (window == "on" || (window == "auto" && display && options.scenario.empty())) return waymark::RunWindow(options);
  return waymark::RunScenario(options);
}
