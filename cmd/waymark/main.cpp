// waymark: the app. With no arguments it starts the local reference server with demo data
// and shows the app in a window where there is a display, else plays the demo scenario
// headless against it; `--scenario FILE` plays a scenario; `waymark call OPERATION ARG...`
// runs one backend operation against the configured backend; `waymark geocode TEXT ...` runs
// one forward geocoder search; `waymark scan FILE...` reads the QR code of pictures.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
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

using platform::ConfigCheck;

std::vector<platform::ConfigKey> AllKeys() {
  const waymark::DeviceOptions device;
  const ConfigCheck seconds = ConfigCheck::Decimal(0, 24 * 60 * 60, /*aboveLeast=*/true, "seconds");
  std::vector<platform::ConfigKey> keys = {
      {"scenario", "WAYMARK_SCENARIO", "", "FILE", "play these steps headless instead of the demo"},
      {"speed", "WAYMARK_SPEED", "20", "N", "app seconds per real second while a scenario waits; 0 as fast as it goes",
       ConfigCheck::Decimal(0, std::numeric_limits<double>::infinity())},
      {"server", "WAYMARK_SERVER", "embedded", "embedded|none",
       "embedded starts a local demo server unless --base-url names a backend",
       ConfigCheck::OneOf({"embedded", "none"})},
      {"log", "WAYMARK_LOG", "", "FILE", "write the log there too, readable by its owner only"},
  };
  for (auto& k : app::BackendSettings::ConfigKeys()) keys.push_back(std::move(k));
  const std::vector<platform::ConfigKey> more = {
      {"config", "", "", "FILE", "read settings from this file (default $XDG_CONFIG_HOME/waymark/waymark.conf)"},
      {"location", "WAYMARK_LOCATION", device.location,
       "auto|geoclue|fixed:LAT,LON|track:FILE[@SPEED]|gpsd[:HOST:PORT]|none",
       "where the device's position comes from (auto: GeoClue where the system bus has it, else a fixed point in "
       "Cairo)"},
      {"location-enabled", "WAYMARK_LOCATION_ENABLED", "on", "on|off", "the user's location switch",
       ConfigCheck::OneOf({"on", "off"})},
      {"permissions", "WAYMARK_PERMISSIONS", "grant", "grant|deny", "the answer to every permission prompt",
       ConfigCheck::OneOf({"grant", "deny"})},
      {"settings-dir", "WAYMARK_SETTINGS_DIR", "", "DIR", "keep the stored settings there"},
      {"tile-url", "WAYMARK_TILE_URL", "", "https://HOST/{z}/{x}/{y}.png",
       "draw the map from this tile server instead of the embedded server's base map"},
      {"window", "WAYMARK_WINDOW", "auto", "auto|on|off", "auto opens a window where there is a display",
       ConfigCheck::OneOf({"auto", "on", "off"})},
      {"calendar-dir", "WAYMARK_CALENDAR_DIR", "", "DIR",
       "where the calendar file is saved (default the documents folder)"},
      {"geocoder", "WAYMARK_GEOCODER", "embedded", "embedded|URL", "the place search: the gazetteer or a Photon URL",
       ConfigCheck::NotEmpty()},
      {"camera", "WAYMARK_CAMERA", device.camera, "v4l2:DEVICE[@WxH]|folder:DIR[@FPS]|image:FILE",
       "what the QR scanner looks through"},
      {"connect-timeout", "WAYMARK_CONNECT_TIMEOUT", "15", "SECONDS", "how long a connection may take", seconds},
      {"request-timeout", "WAYMARK_REQUEST_TIMEOUT", "60", "SECONDS", "how long a whole request may take", seconds},
      {"allow-insecure-http", "", "", "", "let a plain http:// backend off this machine through (a lab backend)",
       ConfigCheck::Any(), /*takesNoValue=*/true},
      {"screen", "WAYMARK_SCREEN", "desktop", "desktop|phone|WxH",
       "the screen in points: a desktop window, a portrait phone (360x720 with its insets), or W x H"},
      {"safe-area", "WAYMARK_SAFE_AREA", "", "TOP,RIGHT,BOTTOM,LEFT",
       "insets in points that no control or text may cover (default the screen's own)"},
  };
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// After a mistake: the synopsis and where the rest is. With --help: the flags one a line too.
void Usage(const platform::Config& config, bool full, std::ostream& out = std::cerr) {
  out << "usage: waymark " << config.Synopsis(15)
      << "       waymark call OPERATION ARG...   (against --base-url; `waymark call` lists the operations;\n"
         "                                        an ARG of - is read as a line from standard input, so a\n"
         "                                        password need not stand in the process list)\n"
         "       waymark geocode TEXT [--near LAT,LON] [--country CC] [--limit N]\n"
         "       waymark scan FILE...   (the QR code of each PNG or JPEG picture)\n";
  if (!full) {
    out << "`waymark --help` lists what each flag does.\n";
    return;
  }
  out << "Each setting can also come from the environment variable after it, or from the config file\n"
         "(lines \"name = value\"); a flag wins over the environment, which wins over the file.\n\n"
      << config.FlagTable();
}

// Each operation argument that is "-" becomes the next line of standard input: a password
// typed on the command line would be readable by every user in the process list.
platform::Result<void> ReadDashArguments(std::vector<std::string>& callArgs) {
  for (std::size_t i = 1; i < callArgs.size(); ++i) {
    if (callArgs[i] != "-") continue;
    if (::isatty(STDIN_FILENO) != 0) std::cerr << "argument " << i << " of " << callArgs[0] << ": " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line))
      return platform::Failure("waymark: argument " + std::to_string(i) + " of " + callArgs[0] +
                               " is -, but standard input ended before its line");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    callArgs[i] = std::move(line);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A peer that closes its socket (gpsd, a server) must end a transfer, not the app.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  // Settings may stand before or after "call" (waymark --base-url URL call OP ... or
  // waymark call --base-url URL OP ...); from the operation's name on, every word is the
  // operation's own argument, never read as a setting, whatever it looks like.
  platform::Config config(AllKeys(), "config");
  // After "geocode", the words that are not settings are the search's own (its text and
  // --near, --country, --limit).
  // After "scan", every word that is not a setting is a file to read.
  std::vector<std::string> settings, callArgs, geocodeArgs, scanFiles;
  bool call = false;
  bool geocode = false;
  bool scan = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!call && !geocode && !scan && (a == "--help" || a == "-h")) {
      Usage(config, true, std::cout);
      return 0;
    }
    if (!call && !geocode && !scan && a == "--version") {
      std::cout << "waymark " << WAYMARK_VERSION << "\n";
      return 0;
    }
    if (const platform::ConfigKey* key = config.KeyOfFlag(a)) {
      // The flag and its value, if it takes one; a flag left without its value is refused
      // by the parser below.
      settings.push_back(a);
      if (!key->isSwitch() && a.find('=') == std::string::npos && i + 1 < args.size()) settings.push_back(args[++i]);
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
  // A mistyped flag, a value its setting refuses or a stray word stops here, before anything
  // starts, and says which it was.
  const std::vector<std::string> errors = config.Load(settings, platform::Config::UserConfigPath("waymark.conf"));
  for (const auto& w : config.Warnings()) std::cerr << "waymark: " << w << "\n";
  for (const auto& e : errors) std::cerr << "waymark: " << e << "\n";
  for (const auto& a : config.Remaining()) std::cerr << "waymark: unexpected argument " << a << "\n";
  if (!errors.empty() || !config.Remaining().empty()) {
    Usage(config, false);
    return 2;
  }
  const bool allowInsecureHttp = config.GetSwitch("allow-insecure-http");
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
  platform::web::WebSettings web;
  web.allowInsecureHttp = allowInsecureHttp;
  // At most a day each, which a count of milliseconds always holds.
  web.connectTimeoutMs = static_cast<long>(config.GetDecimal("connect-timeout") * 1000);
  web.totalTimeoutMs = static_cast<long>(config.GetDecimal("request-timeout") * 1000);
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
    Usage(config, false);
    return 2;
  }
  waymark::RunOptions options;
  options.screen = *screen;
  options.scenario = config.Get("scenario");
  options.speed = config.GetDecimal("speed");
  if (call) {
    if (auto read = ReadDashArguments(callArgs); !read) {
      std::cerr << read.error() << "\n";
      return 2;
    }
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
