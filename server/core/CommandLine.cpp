#include "server/core/CommandLine.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/engine/Config.h"
#include "platform/map/GazetteerGeocoder.h"
#include "server/geo/BaseMapFile.h"

namespace server {
namespace {

// The files the build writes next to the binaries: the gazetteer index, the base map.
std::string NextToBinary(const char* fileName) {
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return fileName;
  return (self.parent_path() / fileName).string();
}

std::string Text(std::int64_t n) { return std::to_string(n); }
std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes / (std::uint64_t{1024} * 1024)); }

using platform::ConfigCheck;
constexpr std::int64_t kMostLimit = 1000000;

// One row per setting: its key (flag, variable, default shown, check, help) and where its
// value goes. A value is applied only when given, so the defaults are ServerOptions' own.
struct Setting {
  platform::ConfigKey key;
  std::function<void(CommandLine&, const platform::Config&, const std::string& name)> apply;
};

platform::ConfigKey Key(const std::string& name, const std::string& shownDefault, const std::string& metavar,
                        const std::string& help, ConfigCheck check) {
  std::string env = "WAYMARK_SERVER_";
  for (char c : name) env += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The value is applied only when given: the default shown is ServerOptions' own.
  return {name, env, "", metavar, help, std::move(check), false, shownDefault};
}

template <class Field>
auto Into(Field field) {
  return [field](CommandLine& c, const platform::Config& config, const std::string& name) {
    using T = std::remove_reference_t<decltype(field(c))>;
    if constexpr (std::is_same_v<T, std::string>)
      field(c) = config.Get(name);
    else
      field(c) = static_cast<T>(config.GetWhole(name));
  };
}

template <class Field>
auto MegabytesInto(Field field) {
  return [field](CommandLine& c, const platform::Config& config, const std::string& name) {
    field(c) = static_cast<std::remove_reference_t<decltype(field(c))>>(config.GetWhole(name)) * 1024 * 1024;
  };
}

// A limit on what an attacker would repeat: a whole number from 1 (0 where `zero`).
Setting Limit(const std::string& name, int AbuseLimits::*field, const std::string& help, bool zero = false,
              std::int64_t most = kMostLimit) {
  return {Key(name, Text(AbuseLimits{}.*field), "N", help, ConfigCheck::Whole(zero ? 0 : 1, most)),
          Into([field](CommandLine& c) -> int& { return c.options.limits.*field; })};
}

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = [] {
    const ServerOptions o;
    const AbuseLimits l;
    std::vector<Setting> s = {
        {Key("host", o.host, "HOST", "the address to listen on", ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.host; })},
        {Key("port", Text(o.port), "PORT", "the port to listen on; 0 picks a free one", ConfigCheck::Whole(0, 65535)),
         Into([](CommandLine& c) -> int& { return c.options.port; })},
        {Key("db", o.dbPath, "LOCATION", "the database: an SQLite file or a postgresql:// URL",
             ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.dbPath; })},
        {Key("db-connections", Text(o.dbConnections), "N", "PostgreSQL connections this process keeps at most",
             ConfigCheck::Whole(1, 1000)),
         Into([](CommandLine& c) -> int& { return c.options.dbConnections; })},
        {Key("data", o.dataDir, "DIR", "the folder of photos, tiles and the mail outbox", ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.dataDir; })},
        {Key("token", "the deployment's token", "TOKEN", "the token every request carries", ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.token; })},
        {Key("seed", "none", "demo|none", "demo fills an empty database with the demo places and account",
             ConfigCheck::OneOf({"demo", "none"})),
         [](CommandLine& c, const platform::Config& config, const std::string& name) {
           c.options.seedDemo = config.Get(name) == "demo";
         }},
        {Key("public-url", "http://HOST:PORT", "URL", "the base of picture and reset-link addresses",
             ConfigCheck::Any()),
         Into([](CommandLine& c) -> std::string& { return c.options.publicUrl; })},
        {Key("threads", Text(o.threads), "N", "workers that run the requests", ConfigCheck::Whole(1, 4096)),
         Into([](CommandLine& c) -> int& { return c.options.threads; })},
        {Key("io-threads", Text(o.ioThreads), "N", "threads that read and write connections",
             ConfigCheck::Whole(1, 256)),
         Into([](CommandLine& c) -> int& { return c.options.ioThreads; })},
        {Key("connections-per-address", Text(o.maxConnectionsPerAddress), "N",
             "open connections one client address holds at most (raise it behind a proxy)",
             ConfigCheck::Whole(1, o.maxConnections)),
         Into([](CommandLine& c) -> int& { return c.options.maxConnectionsPerAddress; })},
        {Key("memory-budget-mb", "a quarter of the memory", "MB",
             "request bodies and waiting answers together; past it requests are answered 503",
             ConfigCheck::Whole(1, std::int64_t{1} << 24)),
         MegabytesInto([](CommandLine& c) -> size_t& { return c.options.memoryBudgetBytes; })},
        {Key("gazetteer", "gazetteer.sqlite next to the binary", "PATH", "the place index /geocode searches",
             ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.gazetteerPath; })},
        {Key("basemap", "the base map next to the binary", "PATH", "the base map /tiles draws",
             ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.baseMapPath; })},
        {Key("tile-cache-mb", Megabytes(o.tileCacheBytes), "MB",
             "tiles up to zoom 14 kept on disk, the least recently used removed first",
             ConfigCheck::Whole(1, std::int64_t{1} << 30)),
         MegabytesInto([](CommandLine& c) -> std::uint64_t& { return c.options.tileCacheBytes; })},
        {Key("upload-quota-mb", Megabytes(l.uploadQuotaBytes), "MB", "all stored photos together",
             ConfigCheck::Whole(1, std::int64_t{1} << 30)),
         MegabytesInto([](CommandLine& c) -> std::uint64_t& { return c.options.limits.uploadQuotaBytes; })},
        {Key("smtp", "the outbox/ Maildir in --data", "smtp://HOST[:PORT]|smtps://HOST[:PORT]",
             "the mail server that sends reset and confirmation mails",
             ConfigCheck::StartsWith({"smtp://", "smtps://"}, /*allowEmpty=*/true)),
         Into([](CommandLine& c) -> std::string& { return c.options.smtpUrl; })},
        {Key("smtp-from", o.smtpFrom, "ADDRESS", "the sender of those mails", ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.options.smtpFrom; })},
        {Key("day-zone", "the process's TZ", "ZONE",
             "the zone days are counted in (Europe/Berlin, UTC); the same for every server on one database",
             ConfigCheck::NotEmpty()),
         Into([](CommandLine& c) -> std::string& { return c.dayZone; })},
        Limit("login-failures", &AbuseLimits::loginFailures,
              "failed logins for one e-mail from one address that lock it for the window"),
        Limit("login-window", &AbuseLimits::loginWindowSeconds, "the seconds those failures are counted over", false,
              std::int64_t{7} * 24 * 3600),
        Limit("signups-per-address", &AbuseLimits::signupsPerAddress, "sign-ups an hour from one address"),
        Limit("signups-per-email", &AbuseLimits::signupsPerEmail, "sign-ups an hour for one e-mail"),
        Limit("resets-per-address", &AbuseLimits::resetsPerAddress, "reset requests an hour from one address"),
        Limit("resets-per-email", &AbuseLimits::resetsPerEmail,
              "reset requests an hour for one e-mail; past it the answer is the same but no mail goes out"),
        Limit("email-changes-per-address", &AbuseLimits::emailChangesPerAddress,
              "e-mail changes an hour from one address"),
        Limit("email-changes-per-account", &AbuseLimits::emailChangesPerAccount,
              "e-mail changes an hour for one account"),
        Limit("places-per-day", &AbuseLimits::placesPerDay, "places one account registers from the map search a day"),
        Limit("bookings-per-day", &AbuseLimits::bookingsPerDay, "visits one account books a day"),
        Limit("map-place-points-per-day", &AbuseLimits::mapPlacePointsPerDay,
              "points a day from check-ins at places registered from the map search", /*zero=*/true),
        Limit("password-checks-per-minute", &AbuseLimits::passwordChecksPerMinute,
              "logins, sign-ups and password changes a minute from one address, in bursts of twice that"),
        Limit("geocodes-per-second", &AbuseLimits::geocodesPerSecond,
              "/geocode searches a second from one address, in bursts of twice that"),
        Limit("tile-misses-per-second", &AbuseLimits::tileMissesPerSecond,
              "freshly drawn tiles a second for one address, in bursts of twice that"),
    };
    // The sub-commands' own flags: no variable stands for them.
    s.push_back({{"out", "", "", "DIR", "qr: the folder the pictures are written to", ConfigCheck::NotEmpty()},
                 Into([](CommandLine& c) -> std::string& { return c.qrOutDir; })});
    s.push_back({{"from", "", "", "SQLITE-FILE", "import: the SQLite file to copy", ConfigCheck::NotEmpty()},
                 Into([](CommandLine& c) -> std::string& { return c.importFrom; })});
    return s;
  }();
  return settings;
}

platform::Config MakeConfig() {
  std::vector<platform::ConfigKey> keys;
  for (const Setting& s : Settings()) keys.push_back(s.key);
  return platform::Config(std::move(keys));
}

}  // namespace

std::string CommandLine::Usage(bool full) {
  const platform::Config config = MakeConfig();
  const std::string synopsis = "usage: waymark-server " + config.Synopsis(22) +
                               "       waymark-server qr --db LOCATION --out DIR\n"
                               "       waymark-server migrate --db LOCATION\n"
                               "       waymark-server import --from SQLITE-FILE --db LOCATION\n";
  if (!full) return synopsis + "`waymark-server --help` lists what each flag does.\n";
  return synopsis +
         "LOCATION is an SQLite file's path or a PostgreSQL URL,\n"
         "postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE, on which several servers may run as one\n"
         "backend (their --data folder shared). migrate creates or updates the schema; import copies an\n"
         "SQLite file into an empty database and compares every table's row count; qr writes a PNG of\n"
         "each place's QR code and prints a line per place.\n"
         "Each flag can also be set by the environment variable after it; flags win over the\n"
         "environment. Rates are counted per client address in each process's memory; the other\n"
         "limits in the database, for every server on it. Reset links expire by UTC.\n"
         "\n" +
         config.FlagTable();
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args,
                               const std::function<const char*(const char*)>& getenv) {
  CommandLine cl;
  cl.options.gazetteerPath = NextToBinary(platform::map::GazetteerGeocoder::kIndexFileName);
  cl.options.baseMapPath = NextToBinary(BaseMapFile::kFileName);
  std::vector<std::string> words = args;
  const std::pair<const char*, Mode> commands[] = {
      {"qr", Mode::kQr}, {"migrate", Mode::kMigrate}, {"import", Mode::kImport}};
  for (const auto& [word, mode] : commands) {
    if (!words.empty() && words.front() == word) {
      cl.mode = mode;
      words.erase(words.begin());
      break;
    }
  }
  for (const std::string& word : words) {
    if (word == "--help" || word == "-h") {
      cl.mode = Mode::kHelp;
      return cl;
    }
    if (word == "--version") {
      cl.mode = Mode::kVersion;
      return cl;
    }
  }
  platform::Config config = MakeConfig();
  // No environment at all when the caller passes none: tests parse flags alone.
  const auto lookup = getenv ? getenv : [](const char*) -> const char* { return nullptr; };
  if (const auto errors = config.Load(words, {}, lookup); !errors.empty()) {
    cl.error = errors.front();
    return cl;
  }
  if (!config.Remaining().empty()) {
    cl.error = "unexpected argument " + config.Remaining().front();
    return cl;
  }
  for (const Setting& s : Settings())
    if (config.IsSet(s.key.name)) s.apply(cl, config, s.key.name);
  if (config.IsSet("out") && cl.mode != Mode::kQr) cl.error = "--out belongs to `waymark-server qr`";
  if (config.IsSet("from") && cl.mode != Mode::kImport) cl.error = "--from belongs to `waymark-server import`";
  if (cl.mode == Mode::kQr && cl.qrOutDir.empty()) cl.error = "qr needs --out DIR";
  if (cl.mode == Mode::kImport && cl.importFrom.empty()) cl.error = "import needs --from SQLITE-FILE";
  return cl;
}

}  // namespace server
