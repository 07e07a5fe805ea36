// `waymark-server`'s command line through the settings table it shares with the app: every
// flag and variable an operator may have in a script still lands in its option, from either
// source; the sub-commands keep their own flags; a mistake stops the start and says what.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server/core/CommandLine.h"

namespace server::testing {
namespace {

// The variable of a flag: WAYMARK_SERVER_ and its name in capitals.
std::string VariableOf(const std::string& flag) {
  std::string name = "WAYMARK_SERVER_";
  // Drops the two leading dashes, so the flag must have them: "--db-connections" becomes
  // WAYMARK_SERVER_DB_CONNECTIONS. toupper returns an int, hence the cast back to char.
  for (const char c : flag.substr(2)) name += c == '-' ? '_' : static_cast<char>(std::toupper(c));
  return name;
}

// Runs each row through three parses, as two words, as one word joined by "=", and from the
// variable alone, and applies the same check to all of them. A flag that works from one source but
// not another fails under its own name.
TEST(ServerCommandLineTest, EveryFlagAndItsVariableSetTheirOption) {
  // Flags ending in -mb are given in MiB but stored in bytes, so "64" must arrive as 67108864. The
  // 64-bit type keeps the products in the range of the byte options.
  constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
  // A row pairs a flag and its text with a predicate on the parsed result, because the options
  // differ in type and some lie in options.limits or outside options altogether.
  struct Case {
    std::string flag, value;
    std::function<bool(const CommandLine&)> holds;
  };
  // The value in a row must differ from the option's default, or a flag that was ignored would
  // pass; the loop checks this against an empty command line. The text must also be one that the
  // flag accepts, since the error has to stay empty.
  const std::vector<Case> cases = {
      {"--host", "0.0.0.0", [](const CommandLine& c) { return c.options.host == "0.0.0.0"; }},
      {"--port", "9001", [](const CommandLine& c) { return c.options.port == 9001; }},
      {"--db", "postgresql://h/w", [](const CommandLine& c) { return c.options.dbPath == "postgresql://h/w"; }},
      {"--db-connections", "7", [](const CommandLine& c) { return c.options.dbConnections == 7; }},
      {"--data", "/srv/d", [](const CommandLine& c) { return c.options.dataDir == "/srv/d"; }},
      {"--token", "t0k", [](const CommandLine& c) { return c.options.token == "t0k"; }},
      {"--seed", "demo", [](const CommandLine& c) { return c.options.seedDemo; }},
      {"--public-url", "https://w.test", [](const CommandLine& c) { return c.options.publicUrl == "https://w.test"; }},
      {"--threads", "3", [](const CommandLine& c) { return c.options.threads == 3; }},
      {"--io-threads", "2", [](const CommandLine& c) { return c.options.ioThreads == 2; }},
      {"--connections-per-address", "900",
       [](const CommandLine& c) { return c.options.maxConnectionsPerAddress == 900; }},
      {"--memory-budget-mb", "64", [=](const CommandLine& c) { return c.options.memoryBudgetBytes == 64 * kMiB; }},
      {"--gazetteer", "/g.sqlite", [](const CommandLine& c) { return c.options.gazetteerPath == "/g.sqlite"; }},
      {"--basemap", "/b.map", [](const CommandLine& c) { return c.options.baseMapPath == "/b.map"; }},
      {"--tile-cache-mb", "5", [=](const CommandLine& c) { return c.options.tileCacheBytes == 5 * kMiB; }},
      {"--upload-quota-mb", "6", [=](const CommandLine& c) { return c.options.limits.uploadQuotaBytes == 6 * kMiB; }},
      {"--smtp", "smtps://m.test:465", [](const CommandLine& c) { return c.options.smtpUrl == "smtps://m.test:465"; }},
      {"--smtp-from", "desk@w.test", [](const CommandLine& c) { return c.options.smtpFrom == "desk@w.test"; }},
      {"--day-zone", "Europe/Berlin", [](const CommandLine& c) { return c.dayZone == "Europe/Berlin"; }},
      {"--login-failures", "4", [](const CommandLine& c) { return c.options.limits.loginFailures == 4; }},
      {"--login-window", "60", [](const CommandLine& c) { return c.options.limits.loginWindowSeconds == 60; }},
      {"--signups-per-address", "5", [](const CommandLine& c) { return c.options.limits.signupsPerAddress == 5; }},
      {"--signups-per-email", "6", [](const CommandLine& c) { return c.options.limits.signupsPerEmail == 6; }},
      {"--resets-per-address", "7", [](const CommandLine& c) { return c.options.limits.resetsPerAddress == 7; }},
      {"--resets-per-email", "8", [](const CommandLine& c) { return c.options.limits.resetsPerEmail == 8; }},
      {"--email-changes-per-address", "9",
       [](const CommandLine& c) { return c.options.limits.emailChangesPerAddress == 9; }},
      {"--email-changes-per-account", "11",
       [](const CommandLine& c) { return c.options.limits.emailChangesPerAccount == 11; }},
      {"--places-per-day", "12", [](const CommandLine& c) { return c.options.limits.placesPerDay == 12; }},
      {"--bookings-per-day", "13", [](const CommandLine& c) { return c.options.limits.bookingsPerDay == 13; }},
      {"--map-place-points-per-day", "14",
       [](const CommandLine& c) { return c.options.limits.mapPlacePointsPerDay == 14; }},
      {"--password-checks-per-minute", "15",
       [](const CommandLine& c) { return c.options.limits.passwordChecksPerMinute == 15; }},
      {"--geocodes-per-second", "16", [](const CommandLine& c) { return c.options.limits.geocodesPerSecond == 16; }},
      {"--tile-misses-per-second", "17",
       [](const CommandLine& c) { return c.options.limits.tileMissesPerSecond == 17; }},
  };
  const std::string usage = CommandLine::Usage();
  const CommandLine defaults = CommandLine::Parse({}, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    EXPECT_FALSE(c.holds(defaults)) << "the case's value is the default, so it shows nothing";
    const CommandLine spaced = CommandLine::Parse({c.flag, c.value}, nullptr);
    const CommandLine joined = CommandLine::Parse({c.flag + "=" + c.value}, nullptr);
    const std::map<std::string, std::string> env = {{VariableOf(c.flag), c.value}};
    // Stands in for the process environment: it answers from the map, and nullptr says that a
    // variable is unset. Only this flag's variable is set, so the option can have come from
    // nowhere else. The returned pointers stay valid because env lives to the end of the loop
    // pass.
    const CommandLine fromEnv = CommandLine::Parse({}, [&env](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
    for (const CommandLine* parsed : {&spaced, &joined, &fromEnv}) {
      // Checked beside the option, so that a value which lands correctly but also raises a
      // complaint still fails.
      EXPECT_EQ(parsed->error, "");
      EXPECT_TRUE(c.holds(*parsed));
    }
    // Refused as the last word, before any value could be taken for it.
    EXPECT_EQ(CommandLine::Parse({c.flag}, nullptr).error, c.flag + " needs a value");
    // The bracket and the trailing space make this match the whole flag: "[--db " is not satisfied
    // by "[--db-connections ", nor "[--smtp " by "[--smtp-from ".
    EXPECT_NE(usage.find("[" + c.flag + " "), std::string::npos) << usage;
    EXPECT_NE(usage.find(VariableOf(c.flag)), std::string::npos) << usage;
  }
}

TEST(ServerCommandLineTest, MistakesAreNamed) {
  // Here error holds the expected beginning of the message, which may be shorter than the full
  // text.
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string error;
  };
  // The rows cover unknown words, values out of range or of the wrong form, and flags used with
  // the wrong sub-command. Port 0 is within the range, so the second row fails only on its extra
  // word. "--token=" does give a value, an empty one, and so gets a different message from a flag
  // with nothing after it. A bad value from a variable is reported under the flag's name, with the
  // variable added at the end.
  const Case cases[] = {
      {{"--verbose"}, {}, "unknown flag --verbose"},
      {{"--port", "0", "extra"}, {}, "unexpected argument extra"},
      {{"--port", "70000"}, {}, "--port takes a whole number from 0 to 65535, not '70000'"},
      {{},
       {{"WAYMARK_SERVER_PORT", "http"}},
       "--port takes a whole number from 0 to 65535, not 'http' (from WAYMARK_SERVER_PORT)"},
      {{"--seed", "lots"}, {}, "--seed takes one of demo, none, not 'lots'"},
      {{"--token="}, {}, "--token takes a value that is not empty, not ''"},
      {{"--smtp", "http://mail.test"}, {}, "--smtp takes a value beginning smtp://... or smtps://..."},
      {{"--map-place-points-per-day", "-1"}, {}, "--map-place-points-per-day takes a whole number from 0 to 1000000"},
      {{"--db-connections", "0"}, {}, "--db-connections takes a whole number from 1 to 1000, not '0'"},
      {{"qr", "--db", "a.db"}, {}, "qr needs --out DIR"},
      {{"import", "--db", "a.db"}, {}, "import needs --from SQLITE-FILE"},
      {{"--out", "codes"}, {}, "--out belongs to `waymark-server qr`"},
      {{"qr", "--from", "a.db", "--out", "codes"}, {}, "--from belongs to `waymark-server import`"},
  };
  for (const Case& c : cases) {
    // Calling front() on an empty vector is undefined, so a row without arguments is labelled by
    // its variable. Each row therefore needs at least one argument or one variable.
    SCOPED_TRACE(c.args.empty() ? c.env.begin()->first : c.args.front());
    // For rows with an empty env this answers nullptr to every name, so the mistake can only come
    // from the arguments.
    const CommandLine parsed = CommandLine::Parse(c.args, [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It lets the --smtp row leave out the end of its message, while a wrong beginning gives npos
    // and fails; the actual text is then printed.
    EXPECT_EQ(parsed.error.rfind(c.error, 0), 0u) << parsed.error;
  }
}

TEST(ServerCommandLineTest, SubCommandsHelpAndVersion) {
  // Mixes a shared flag with the sub-command's own, and the spaced form with the joined one, to
  // show that all of them work after a sub-command.
  const CommandLine qr = CommandLine::Parse({"qr", "--db", "postgresql://h/w", "--out=codes"}, nullptr);
  EXPECT_EQ(qr.error, "");
  EXPECT_EQ(qr.mode, CommandLine::Mode::kQr);
  EXPECT_EQ(qr.qrOutDir, "codes");
  EXPECT_EQ(qr.options.dbPath, "postgresql://h/w");
  const CommandLine import = CommandLine::Parse({"import", "--from", "old.db", "--db", "new.db"}, nullptr);
  EXPECT_EQ(import.error, "");
  EXPECT_EQ(import.mode, CommandLine::Mode::kImport);
  EXPECT_EQ(import.importFrom, "old.db");
  EXPECT_EQ(CommandLine::Parse({"migrate", "--db", "a.db"}, nullptr).mode, CommandLine::Mode::kMigrate);
  // A sub-command's name is only a sub-command in first place.
  EXPECT_EQ(CommandLine::Parse({"--db", "a.db", "qr"}, nullptr).error, "unexpected argument qr");
  // Help is chosen even when other valid flags stand before it.
  EXPECT_EQ(CommandLine::Parse({"--port", "1", "--help"}, nullptr).mode, CommandLine::Mode::kHelp);
  EXPECT_EQ(CommandLine::Parse({"-h"}, nullptr).mode, CommandLine::Mode::kHelp);
  // The version request replaces the sub-command's mode, and it does so although qr has no --out
  // here, which the mistakes table shows is refused otherwise.
  EXPECT_EQ(CommandLine::Parse({"qr", "--version"}, nullptr).mode, CommandLine::Mode::kVersion);
}

}  // namespace
}  // namespace server::testing
