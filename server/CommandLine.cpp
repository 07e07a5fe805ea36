#include "server/CommandLine.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/map/GazetteerGeocoder.h"
#include "server/BaseMapFile.h"

namespace server {
namespace {

bool ParsePort(const std::string& text, int& port) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535) return false;
  port = value;
  return true;
}

bool ParseThreads(const std::string& text, int& threads) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 4096) return false;
  threads = value;
  return true;
}

// A limit: a whole number from 1 to `most`.
template <class T>
bool ParseLimit(const std::string& text, T& limit, T most) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > most) return false;
  limit = value;
  return true;
}

// A count that may be 0: a whole number from 0 to `most`.
bool ParseCount(const std::string& text, int& count, int most) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > most) return false;
  count = value;
  return true;
}

// The files the build writes next to the binaries: the gazetteer index, the base map.
std::string NextToBinary(const char* fileName) {
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return fileName;
  return (self.parent_path() / fileName).string();
}

}  // namespace

std::string CommandLine::Usage() {
  return "usage: waymark-server [--help] [--version] [--host HOST] [--port PORT] [--db LOCATION] [--data DIR]\n"
         "                      [--token TOKEN] [--db-connections N] [--connections-per-address N]\n"
         "                      [--seed demo] [--public-url URL] [--threads N] [--io-threads N]\n"
         "                      [--gazetteer PATH]\n"
         "                      [--login-failures N] [--login-window SECONDS] [--signups-per-address N]\n"
         "                      [--signups-per-email N] [--resets-per-address N] [--resets-per-email N]\n"
         "                      [--email-changes-per-address N] [--email-changes-per-account N]\n"
         "                      [--upload-quota-mb MB] [--memory-budget-mb MB]\n"
         "                      [--places-per-day N] [--bookings-per-day N] [--map-place-points-per-day N]\n"
         "                      [--password-checks-per-minute N] [--geocodes-per-second N]\n"
         "                      [--tile-misses-per-second N] [--tile-cache-mb MB]\n"
         "                      [--smtp smtp://HOST[:PORT]|smtps://HOST[:PORT]] [--smtp-from ADDRESS]\n"
         "                      [--basemap PATH] [--day-zone ZONE]\n"
         "       waymark-server qr --db LOCATION --out DIR\n"
         "       waymark-server migrate --db LOCATION\n"
         "       waymark-server import --from SQLITE-FILE --db LOCATION\n"
         "LOCATION is an SQLite file's path (the default, waymark.db) or a PostgreSQL URL,\n"
         "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE, on which several servers may run as one\n"
         "backend (their --data folder shared); each keeps at most --db-connections (16) connections.\n"
         "migrate creates or updates the schema; import copies an SQLite file into an empty database\n"
         "and compares every table's row count.\n"
         "Each flag can also be set by an environment variable: WAYMARK_SERVER_HOST, WAYMARK_SERVER_PORT,\n"
         "WAYMARK_SERVER_DB, WAYMARK_SERVER_DB_CONNECTIONS, WAYMARK_SERVER_DATA, WAYMARK_SERVER_TOKEN, "
         "WAYMARK_SERVER_SEED,\n"
         "WAYMARK_SERVER_PUBLIC_URL, WAYMARK_SERVER_THREADS, WAYMARK_SERVER_IO_THREADS, WAYMARK_SERVER_GAZETTEER, "
         "WAYMARK_SERVER_BASEMAP, WAYMARK_SERVER_DAY_ZONE,\n"
         "WAYMARK_SERVER_SMTP, WAYMARK_SERVER_SMTP_FROM, and for each limit WAYMARK_SERVER_ with the flag's\n"
         "name in capitals (WAYMARK_SERVER_LOGIN_FAILURES). Flags win over the environment. The gazetteer\n"
         "index that /geocode searches and the base map that /tiles draws lie next to the binary by\n"
         "default. Without --smtp, mails are written into the Maildir folder outbox/ of the data folder.\n"
         "Limits, per client address and per e-mail: 10 failed logins in 900 s lock that account from\n"
         "that address; 20 sign-ups and 10 reset requests an hour per address, 3 of each per e-mail\n"
         "(past 3 reset requests for one e-mail the answer is the same, but no further mail is sent);\n"
         "10 e-mail changes an hour per address, 3 per account;\n"
         "stored photos take at most 2048 MB. An account registers at most 20 places from the map search\n"
         "and books at most 20 visits a day; check-ins at places registered from the map search earn\n"
         "no points (--map-place-points-per-day: at most that many a day).\n"
         "Per client address, in each process: 30 logins, sign-ups and password changes a minute, 5\n"
         "/geocode searches and 50 freshly drawn tiles a second, each in bursts of twice that.\n"
         "One client address holds at most 64 open connections\n"
         "(--connections-per-address; raise it behind a proxy, where all clients share its address).\n"
         "Request bodies and answers waiting for their clients take at most --memory-budget-mb together\n"
         "(a quarter of the machine's memory by default); past it requests are answered 503.\n"
         "Tiles up to zoom 14 are kept on disk, at most --tile-cache-mb (1024) MB, the least recently\n"
         "used removed first; deeper tiles are drawn for each request.\n"
         "Days (one collect a day, the booked slot running now) are counted in --day-zone, a name from\n"
         "/usr/share/zoneinfo such as Europe/Berlin or UTC (the process's TZ by default); every server on\n"
         "one database must be given the same zone. Reset links expire by UTC.\n";
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args,
                               const std::function<const char*(const char*)>& getenv) {
  CommandLine cl;
  cl.options.gazetteerPath = NextToBinary(platform::map::GazetteerGeocoder::kIndexFileName);
  cl.options.baseMapPath = NextToBinary(BaseMapFile::kFileName);
  // name, environment variable, how a value is applied
  struct Setting {
    const char* flag;
    const char* env;
    std::function<bool(CommandLine&, const std::string&)> apply;
  };
  const std::vector<Setting> settings = {
      {"--host", "WAYMARK_SERVER_HOST",
       [](CommandLine& c, const std::string& v) {
         c.options.host = v;
         return !v.empty();
       }},
      {"--port", "WAYMARK_SERVER_PORT",
       [](CommandLine& c, const std::string& v) { return ParsePort(v, c.options.port); }},
      {"--db", "WAYMARK_SERVER_DB",
       [](CommandLine& c, const std::string& v) {
         c.options.dbPath = v;
         return !v.empty();
       }},
      {"--db-connections", "WAYMARK_SERVER_DB_CONNECTIONS",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.dbConnections, 1000); }},
      {"--connections-per-address", "WAYMARK_SERVER_CONNECTIONS_PER_ADDRESS",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.maxConnectionsPerAddress, c.options.maxConnections);
       }},
      {"--data", "WAYMARK_SERVER_DATA",
       [](CommandLine& c, const std::string& v) {
         c.options.dataDir = v;
         return !v.empty();
       }},
      {"--token", "WAYMARK_SERVER_TOKEN",
       [](CommandLine& c, const std::string& v) {
         c.options.token = v;
         return !v.empty();
       }},
      {"--seed", "WAYMARK_SERVER_SEED",
       [](CommandLine& c, const std::string& v) {
         if (v == "demo")
           c.options.seedDemo = true;
         else if (v == "none" || v.empty())
           c.options.seedDemo = false;
         else
           return false;
         return true;
       }},
      {"--public-url", "WAYMARK_SERVER_PUBLIC_URL",
       [](CommandLine& c, const std::string& v) {
         c.options.publicUrl = v;
         return true;
       }},
      {"--day-zone", "WAYMARK_SERVER_DAY_ZONE",
       [](CommandLine& c, const std::string& v) {
         c.dayZone = v;
         return !v.empty();
       }},
      {"--threads", "WAYMARK_SERVER_THREADS",
       [](CommandLine& c, const std::string& v) { return ParseThreads(v, c.options.threads); }},
      {"--io-threads", "WAYMARK_SERVER_IO_THREADS",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.ioThreads, 256); }},
      {"--gazetteer", "WAYMARK_SERVER_GAZETTEER",
       [](CommandLine& c, const std::string& v) {
         c.options.gazetteerPath = v;
         return !v.empty();
       }},
      // The limits on what an attacker would repeat.
      {"--login-failures", "WAYMARK_SERVER_LOGIN_FAILURES",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.loginFailures, 1000000); }},
      {"--login-window", "WAYMARK_SERVER_LOGIN_WINDOW",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.limits.loginWindowSeconds, 7 * 24 * 3600);
       }},
      {"--signups-per-address", "WAYMARK_SERVER_SIGNUPS_PER_ADDRESS",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.signupsPerAddress, 1000000); }},
      {"--signups-per-email", "WAYMARK_SERVER_SIGNUPS_PER_EMAIL",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.signupsPerEmail, 1000000); }},
      {"--resets-per-address", "WAYMARK_SERVER_RESETS_PER_ADDRESS",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.resetsPerAddress, 1000000); }},
      {"--resets-per-email", "WAYMARK_SERVER_RESETS_PER_EMAIL",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.resetsPerEmail, 1000000); }},
      {"--email-changes-per-address", "WAYMARK_SERVER_EMAIL_CHANGES_PER_ADDRESS",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.limits.emailChangesPerAddress, 1000000);
       }},
      {"--email-changes-per-account", "WAYMARK_SERVER_EMAIL_CHANGES_PER_ACCOUNT",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.limits.emailChangesPerAccount, 1000000);
       }},
      {"--places-per-day", "WAYMARK_SERVER_PLACES_PER_DAY",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.placesPerDay, 1000000); }},
      {"--bookings-per-day", "WAYMARK_SERVER_BOOKINGS_PER_DAY",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.bookingsPerDay, 1000000); }},
      {"--map-place-points-per-day", "WAYMARK_SERVER_MAP_PLACE_POINTS_PER_DAY",
       [](CommandLine& c, const std::string& v) {
         return ParseCount(v, c.options.limits.mapPlacePointsPerDay, 1000000);
       }},
      {"--password-checks-per-minute", "WAYMARK_SERVER_PASSWORD_CHECKS_PER_MINUTE",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.limits.passwordChecksPerMinute, 1000000);
       }},
      {"--geocodes-per-second", "WAYMARK_SERVER_GEOCODES_PER_SECOND",
       [](CommandLine& c, const std::string& v) { return ParseLimit(v, c.options.limits.geocodesPerSecond, 1000000); }},
      {"--tile-misses-per-second", "WAYMARK_SERVER_TILE_MISSES_PER_SECOND",
       [](CommandLine& c, const std::string& v) {
         return ParseLimit(v, c.options.limits.tileMissesPerSecond, 1000000);
       }},
      {"--tile-cache-mb", "WAYMARK_SERVER_TILE_CACHE_MB",
       [](CommandLine& c, const std::string& v) {
         std::uint64_t mb = 0;
         if (!ParseLimit<std::uint64_t>(v, mb, std::uint64_t{1} << 30)) return false;
         c.options.tileCacheBytes = mb * 1024 * 1024;
         return true;
       }},
      {"--upload-quota-mb", "WAYMARK_SERVER_UPLOAD_QUOTA_MB",
       [](CommandLine& c, const std::string& v) {
         std::uint64_t mb = 0;
         if (!ParseLimit<std::uint64_t>(v, mb, std::uint64_t{1} << 30)) return false;
         c.options.limits.uploadQuotaBytes = mb * 1024 * 1024;
         return true;
       }},
      {"--smtp", "WAYMARK_SERVER_SMTP",
       [](CommandLine& c, const std::string& v) {
         c.options.smtpUrl = v;
         return v.empty() || v.rfind("smtp://", 0) == 0 || v.rfind("smtps://", 0) == 0;
       }},
      {"--smtp-from", "WAYMARK_SERVER_SMTP_FROM",
       [](CommandLine& c, const std::string& v) {
         c.options.smtpFrom = v;
         return !v.empty();
       }},
      {"--memory-budget-mb", "WAYMARK_SERVER_MEMORY_BUDGET_MB",
       [](CommandLine& c, const std::string& v) {
         size_t mb = 0;
         if (!ParseLimit<size_t>(v, mb, size_t{1} << 24)) return false;
         c.options.memoryBudgetBytes = mb * 1024 * 1024;
         return true;
       }},
      {"--basemap", "WAYMARK_SERVER_BASEMAP",
       [](CommandLine& c, const std::string& v) {
         c.options.baseMapPath = v;
         return !v.empty();
       }},
  };

  size_t first = 0;
  if (!args.empty() && args[0] == "qr") {
    cl.mode = Mode::kQr;
    first = 1;
  } else if (!args.empty() && args[0] == "migrate") {
    cl.mode = Mode::kMigrate;
    first = 1;
  } else if (!args.empty() && args[0] == "import") {
    cl.mode = Mode::kImport;
    first = 1;
  }
  for (const Setting& s : settings) {
    const char* value = getenv ? getenv(s.env) : nullptr;
    if (value != nullptr && *value != '\0' && !s.apply(cl, value)) {
      cl.error = std::string("invalid value of ") + s.env;
      return cl;
    }
  }
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      cl.mode = Mode::kHelp;
      return cl;
    }
    if (arg == "--version") {
      cl.mode = Mode::kVersion;
      return cl;
    }
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    std::string* own = cl.mode == Mode::kQr && name == "--out"        ? &cl.qrOutDir
                       : cl.mode == Mode::kImport && name == "--from" ? &cl.importFrom
                                                                      : nullptr;
    if (own != nullptr) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          cl.error = name + " needs a value";
          return cl;
        }
        value = args[++i];
      }
      *own = value;
      continue;
    }
    const Setting* setting = nullptr;
    for (const Setting& s : settings) {
      if (name == s.flag) setting = &s;
    }
    if (setting == nullptr) {
      cl.error = "unknown argument " + arg;
      return cl;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        cl.error = name + " needs a value";
        return cl;
      }
      value = args[++i];
    }
    if (!setting->apply(cl, value)) {
      cl.error = "invalid value for " + name;
      return cl;
    }
  }
  if (cl.mode == Mode::kQr && cl.qrOutDir.empty()) cl.error = "qr needs --out DIR";
  if (cl.mode == Mode::kImport && cl.importFrom.empty()) cl.error = "import needs --from SQLITE-FILE";
  return cl;
}

}  // namespace server
