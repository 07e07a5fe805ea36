// `waymark` started the way a new user starts it: a mistyped flag, a window asked for where
// there is no display, the demo without a position. Each run is the real binary, bounded by
// `timeout`, in a throw-away home so no user config, settings or key store is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CommandRun.h"
#include "tests/support/ServerProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNoPositionLine[] = "Location: no position source (--location none)";

using ToolRun = testsupport::CommandRun;

class WaymarkCommandLine : public testsupport::CommandHome {
 protected:
  void SetUp() override {
    CommandHome::SetUp();
    ASSERT_TRUE(fs::exists(Binary())) << Binary() << " is missing: build the waymark target";
  }

  static std::string Binary() { return std::string(WAYMARK_BIN_DIR) + "/waymark"; }

  // Headless whatever the session has, with settings of its own.
  ToolRun Start(std::vector<std::string> args, const std::string& env = "") const {
    args.insert(args.end(), {"--settings-dir", home_ + "/settings"});
    return Run(Binary(), args, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env);
  }

  std::string WriteScenario(const std::string& steps) const {
    std::string path = home_ + "/steps.scenario";
    std::ofstream(path) << steps;
    return path;
  }
};

// What it was, not just the usage text; and nothing starts: the embedded server included.
TEST_F(WaymarkCommandLine, AnUnknownWordIsNamedAndStopsTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {{"--bogus"}, "waymark: unknown flag --bogus\n"},
      {{"--bogus=1", "--speed", "0"}, "waymark: unknown flag --bogus\n"},
      {{"--speed", "0", "stray"}, "waymark: unexpected argument stray\n"},
      // Before `call` a word is a setting or a mistake, never part of the operation.
      {{"--bogus", "call", "OnLoginClick", "a@b.eg", "pw"}, "waymark: unknown flag --bogus\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ToolRun run = Start(c.args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: waymark"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("demo backend at"), std::string::npos) << run.err;
  }
}

// A setting given wrong stops the start as an unknown flag does: a number that is none (or
// out of its range), from a flag or the environment, and a flag left without its value.
// Nothing starts, and the line names the flag.
TEST_F(WaymarkCommandLine, AWrongOrMissingValueStopsTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string env;
    std::string named;
  };
  const std::string speedWants = "waymark: --speed takes a number of 0 or more, not ";
  const std::string badFile = home_ + "/bad.conf";
  std::ofstream(badFile) << "# a setting refused in a file stops the start as one given by flag\nspeed = fast\n";
  const Case cases[] = {
      {{"--speed", "fast"}, "", speedWants + "'fast'\n"},
      {{"--config", badFile}, "", "waymark: " + badFile + ":2: --speed takes a number of 0 or more, not 'fast'\n"},
      {{"--speed", "-3"}, "", speedWants + "'-3'\n"},
      {{"--speed=3x"}, "", speedWants + "'3x'\n"},
      {{"--speed", "nan"}, "", speedWants + "'nan'\n"},
      {{"--speed", ""}, "", speedWants + "''\n"},
      // From the environment the line also names the variable, which the command line does not show.
      {{}, "WAYMARK_SPEED=fast", speedWants + "'fast' (from WAYMARK_SPEED)\n"},
      {{"--request-timeout", "0"},
       "",
       "waymark: --request-timeout takes a number of seconds above 0, at most 86400, not '0'\n"},
      {{"--connect-timeout", "soon"},
       "",
       "waymark: --connect-timeout takes a number of seconds above 0, at most 86400, not 'soon'\n"},
      // Its milliseconds would not fit the web layer's count.
      {{"--request-timeout", "1e300"},
       "",
       "waymark: --request-timeout takes a number of seconds above 0, at most 86400, not '1e300'\n"},
      // The flag is the last word: there is no value to take.
      {{"--speed"}, "", "waymark: --speed needs a value\n"},
      {{"--scenario"}, "", "waymark: --scenario needs a value\n"},
      {{"--config"}, "", "waymark: --config needs a value\n"},
      {{"call", "--base-url"}, "", "waymark: --base-url needs a value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.env : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::vector<std::string> args = {"--settings-dir", home_ + "/settings"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Run(Binary(), args, "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + c.env);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: waymark"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("demo backend at"), std::string::npos) << run.err;
  }
}

// Both executables answer --help and --version on standard output and start nothing.
TEST_F(WaymarkCommandLine, HelpAndVersionAnswerAndExit) {
  struct Case {
    std::string binary, flag, starts;
  };
  const std::string server = std::string(WAYMARK_BIN_DIR) + "/waymark-server";
  const Case cases[] = {
      {Binary(), "--help", "usage: waymark "},
      {Binary(), "--version", "waymark " WAYMARK_VERSION "\n"},
      {server, "--help", "usage: waymark-server "},
      {server, "--version", "waymark-server " WAYMARK_VERSION "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binary + " " + c.flag);
    const ToolRun run = Run(c.binary, {c.flag}, "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
    EXPECT_EQ(run.err.find("listening"), std::string::npos) << run.err;
  }
}

// Without a display SDL would open its offscreen driver and the app would run unseen.
TEST_F(WaymarkCommandLine, AWindowWithoutADisplayFailsAtOnce) {
  for (const std::string env : {"", "DISPLAY=:4711"}) {
    SCOPED_TRACE(env.empty() ? "no DISPLAY" : env);
    const ToolRun run = Start({"--window", "on", "--server", "none"}, env);
    EXPECT_EQ(run.exitCode, 2) << run.err;  // `timeout` answers 124 for a run that went on
    EXPECT_NE(run.err.find("window: no display"), std::string::npos) << run.err;
  }
}

// The demo logs in against the embedded server; with no position the map has nothing to ask
// the server about, and the log says why instead of leaving the map silently empty.
TEST_F(WaymarkCommandLine, TheDemoWithoutAPositionSaysWhyNothingIsAround) {
  const std::string scenario = WriteScenario(
      "wait-event NoRemember 2\n"
      "type Canvas/Screens/Login/Email demo@waymark.test\n"
      "type Canvas/Screens/Login/Password waymark-demo\n"
      "press Canvas/Screens/Login/LoginButton\n"
      "wait-event LoginSuccess\n"
      "advance 3\n"
      "expect-no-log \"Check Around Data: \"\n");
  const ToolRun none = Start({"--location", "none", "--speed", "0", "--scenario", scenario});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_NE(none.err.find(kNoPositionLine), std::string::npos) << none.err;

  const ToolRun fixed = Start({"--location", "fixed:30.04784,31.23369", "--speed", "0", "--scenario", scenario});
  EXPECT_EQ(fixed.exitCode, 1) << "with a position the map asks what is around:\n" << fixed.err;
  EXPECT_NE(fixed.err.find("expect-no-log"), std::string::npos) << fixed.err;
  EXPECT_EQ(fixed.err.find(kNoPositionLine), std::string::npos) << fixed.err;
}

// Every form carries the token and a login carries the password: a backend named by a plain
// http address off this machine is refused before anything is sent, unless a lab backend is
// asked for by name. The probe points at a loopback port nobody listens on, so a run that is
// let through ends at its connectivity check, never on the network, and says that no server
// answers there (not that the internet is down: the address is this machine's).
TEST_F(WaymarkCommandLine, APlainHttpBackendIsRefusedUnlessAskedFor) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string env;
    int exitCode;
    const char* said;
  };
  const char* refused = "is plain http, which would send passwords readable on the way: use an https:// address";
  const char* letThrough =
      "waymark: no server answers at http://127.0.0.1:9 (http://127.0.0.1:9/ping): is waymark-server running there?";
  const Case cases[] = {
      {"plain http by flag", {"--base-url", "http://backend.example.invalid/api/"}, "", 2, refused},
      {"plain http by environment", {}, "WAYMARK_BASE_URL=http://10.1.2.3/api/", 2, refused},
      {"plain http, asked for",
       {"--allow-insecure-http", "--base-url", "http://backend.example.invalid/api/"},
       "",
       1,
       letThrough},
      {"https", {"--base-url", "https://backend.example.invalid/api/"}, "", 1, letThrough},
      {"loopback by name", {"--base-url", "http://localhost:9/api/"}, "", 1, letThrough},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--probe-url", "http://127.0.0.1:9/ping", "--settings-dir", home_ + "/settings", "call",
                             "OnLoginClick", "a@b.eg", "pw"});
    const ToolRun run = Run(Binary(), args, "-u DISPLAY -u WAYLAND_DISPLAY " + c.env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

// The config file and a replayed track are read whole at start: a FIFO would hold the start
// up for ever and /dev/zero would be read until memory ran out. Each is refused at once with
// status 2 and a line that says what the path is (`timeout` would answer 124).
TEST_F(WaymarkCommandLine, AFileToReadThatIsNoFileIsRefusedAtOnce) {
  const std::string fifo = home_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(home_ + "/config/waymark");
  const std::string userConfig = home_ + "/config/waymark/waymark.conf";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {"a FIFO as --config", {"--config", fifo}, "waymark: config file: " + fifo + " is a pipe, not a file\n"},
      {"a device as --config", {"--config=/dev/zero"}, "waymark: config file: /dev/zero is a character device"},
      {"a missing --config", {"--config", home_ + "/none"}, "waymark: config file: cannot open " + home_ + "/none"},
      {"the user's config a FIFO", {}, "waymark: config file: " + userConfig + " is a pipe, not a file\n"},
      {"a FIFO as the track", {"--location", "track:" + fifo}, "cannot replay " + fifo + ": " + fifo + " is a pipe"},
      {"a device as the track", {"--location", "track:/dev/zero@2"}, "/dev/zero is a character device, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(userConfig, ec);
    if (c.args.empty()) {
      ASSERT_EQ(::mkfifo(userConfig.c_str(), 0600), 0);
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--server", "none", "--window", "off", "--speed", "0"});
    const ToolRun run = Start(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

// A track's replay speed is a number above 0, as --speed is one of 0 or more: anything else
// would replay at a speed nobody asked for.
TEST_F(WaymarkCommandLine, AReplaySpeedThatIsNoNumberStopsTheRun) {
  const std::string track = std::string(WAYMARK_SOURCE_DIR) + "/tests/platform/device/data/walk.gpx";
  ASSERT_TRUE(fs::exists(track)) << track;
  for (const std::string speed : {"fast", "-3", "0", "2x", "nan"}) {
    SCOPED_TRACE(speed);
    const ToolRun run = Start({"--location", "track:" + track + "@" + speed, "--server", "none", "--window", "off"});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("the replay speed takes a number above 0, not '" + speed + "'"), std::string::npos)
        << run.err;
  }
}

// A password typed as an argument stands in the process list for every user of the machine
// to read: an argument "-" is read as one line from standard input instead, here against a
// real server with the demo account on loopback. --help says so.
TEST_F(WaymarkCommandLine, AnArgumentOfADashIsReadFromStandardInput) {
  testsupport::ServerProcess server;
  auto listening = server.Start(std::string(WAYMARK_BIN_DIR) + "/waymark-server",
                                {"--db", home_ + "/w.db", "--data", home_ + "/data", "--seed", "demo"});
  ASSERT_TRUE(listening) << listening.error();
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    const char* name;
    std::string input;
    int exitCode;
    std::string out, err;
  };
  const std::string loggedIn = R"("message":"Login successful")";
  const Case cases[] = {
      {"the password", "waymark-demo\n", 0, loggedIn, ""},
      {"a line ended by CR LF", "waymark-demo\r\n", 0, loggedIn, ""},
      {"a wrong password", "waymark-dem0\n", 0, R"("status_code":"0")", ""},
      {"nothing", "", 2, "", "waymark: argument 2 of OnLoginClick is -, but standard input ended before its line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = home_ + "/input";
    std::ofstream(input) << c.input;
    const std::string command = Quote(Binary()) + " --base-url " + base + "/api/ --probe-url " + base +
                                "/ping --settings-dir " + Quote(home_ + "/settings") +
                                " call OnLoginClick demo@waymark.test - <" + Quote(input);
    const ToolRun run = Run("/bin/sh", {"-c", command}, "-u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  const ToolRun help = Run(Binary(), {"--help"}, "-u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_NE(help.out.find("an ARG of - is read as a line from standard input"), std::string::npos) << help.out;
}

}  // namespace
