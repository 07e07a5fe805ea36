// The settings parser both executables share: where a value comes from, what it refuses and
// how it says so, and the usage text made from the same table. Config files are real files
// in a scratch folder, FIFOs and devices included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Config.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wm-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::vector<ConfigKey> Keys() {
    return {
        {"speed", "WM_TEST_SPEED", "20", "N", "how fast",
         ConfigCheck::Decimal(0, std::numeric_limits<double>::infinity())},
        {"port", "WM_TEST_PORT", "8080", "PORT", "where", ConfigCheck::Whole(0, 65535)},
        {"window", "WM_TEST_WINDOW", "auto", "auto|on|off", "a window", ConfigCheck::OneOf({"auto", "on", "off"})},
        {"name", "", "", "TEXT", "a name without a variable"},
        {"config", "WM_TEST_CONFIG", "", "FILE", "the file"},
        {"lab", "", "", "", "a switch", ConfigCheck::Any(), /*takesNoValue=*/true},
    };
  }

  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Loads with the environment given (and no other), the config file named `file`.
  static std::vector<std::string> Load(Config& config, const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& env, const std::string& file = {}) {
    return config.Load(args, file, [&env](const char* name) -> const char* {
      const auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  }

  std::string dir_;
};

// A flag wins over the environment, which wins over the file, which wins over the default;
// both flag forms count, and the last flag given wins.
TEST_F(ConfigTest, EachSourceWinsOverTheOnesBelowIt) {
  const std::string file = Write("speed.conf", "# comment\n  speed = 3  \n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string fromFile;
    std::string speed;
  };
  const Case cases[] = {
      {"nothing given", {}, {}, "", "20"},
      {"file", {}, {}, file, "3"},
      {"file and environment", {}, {{"WM_TEST_SPEED", "4"}}, file, "4"},
      {"file, environment and flag", {"--speed", "5"}, {{"WM_TEST_SPEED", "4"}}, file, "5"},
      {"flag with =", {"--speed=6"}, {{"WM_TEST_SPEED", "4"}}, "", "6"},
      {"the last flag", {"--speed=6", "--speed", "7"}, {}, "", "7"},
      {"an empty variable is none", {}, {{"WM_TEST_SPEED", ""}}, file, "3"},
      {"the file the flag names", {"--config", file}, {}, "", "3"},
      {"the file the variable names", {}, {{"WM_TEST_CONFIG", file}}, "", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config(Keys(), "config");
    EXPECT_TRUE(Load(config, c.args, c.env, c.fromFile).empty());
    EXPECT_EQ(config.Get("speed"), c.speed);
    EXPECT_EQ(config.IsSet("speed"), c.speed != "20");
  }
}

// Everything that would make a start run on some other value than the one meant is an error
// that names the flag, where it came from and what it takes; words that are no flag are
// the caller's.
TEST_F(ConfigTest, WhatStopsAStartIsNamed) {
  const std::string badFile = Write("bad.conf", "port = 8081\n\nspeed = fast\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string error;
  };
  const Case cases[] = {
      {"unknown flag", {"--bogus"}, {}, "unknown flag --bogus"},
      {"unknown flag with a value", {"--bogus=1"}, {}, "unknown flag --bogus"},
      {"a flag as the last word", {"--port", "1", "--speed"}, {}, "--speed needs a value"},
      {"a word", {"--speed", "fast"}, {}, "--speed takes a number of 0 or more, not 'fast'"},
      {"below its least", {"--speed", "-3"}, {}, "--speed takes a number of 0 or more, not '-3'"},
      {"not finite", {"--speed=inf"}, {}, "--speed takes a number of 0 or more, not 'inf'"},
      {"empty", {"--speed="}, {}, "--speed takes a number of 0 or more, not ''"},
      {"past its most", {"--port", "65536"}, {}, "--port takes a whole number from 0 to 65535, not '65536'"},
      {"no whole number", {"--port", "80.0"}, {}, "--port takes a whole number from 0 to 65535, not '80.0'"},
      {"not one of the set", {"--window", "maybe"}, {}, "--window takes one of auto, on, off, not 'maybe'"},
      {"from the environment",
       {},
       {{"WM_TEST_PORT", "x"}},
       "--port takes a whole number from 0 to 65535, not 'x' (from WM_TEST_PORT)"},
      {"from the file", {"--config", badFile}, {}, badFile + ":3: --speed takes a number of 0 or more, not 'fast'"},
      {"a switch with a value", {"--lab=yes"}, {}, "--lab takes no value"},
      {"a named file that is missing", {"--config", dir_ + "/none.conf"}, {}, "cannot open " + dir_ + "/none.conf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config(Keys(), "config");
    const auto errors = Load(config, c.args, c.env);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  }
}

TEST_F(ConfigTest, WordsAndSwitchesAndFileKeysItDoesNotKnow) {
  const std::string file = Write("odd.conf", "colour = blue\nname = from file\nlab = on\n");
  Config config(Keys(), "config");
  // A switch takes no value, so the word after it is the caller's.
  EXPECT_TRUE(Load(config, {"--lab", "stray", "--name", "--lab", "--config", file, "--", "x"}, {}).empty());
  EXPECT_EQ(config.Remaining(), (std::vector<std::string>{"stray", "--", "x"}));
  EXPECT_EQ(config.Get("name"), "--lab");  // a value may look like a flag
  EXPECT_TRUE(config.GetSwitch("lab"));
  // The file's unknown key is a warning: the file may be shared with another version.
  ASSERT_EQ(config.Warnings().size(), 1u);
  EXPECT_EQ(config.Warnings()[0], file + ":1: unknown setting 'colour'");

  Config off(Keys(), "config");
  EXPECT_TRUE(Load(off, {}, {}).empty());
  EXPECT_FALSE(off.GetSwitch("lab"));
  EXPECT_EQ(off.Get("lab"), "off");
}

// A config file that is a pipe or a device would hold the start up or be read without end:
// it is refused at once, as is one too large to be a config file. The user's own file may
// be missing; one that is there must be a file.
TEST_F(ConfigTest, AConfigFileIsAFileOfAtMostAMebibyte) {
  const std::string fifo = dir_ + "/fifo.conf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir_ + "/large.conf";
  {
    std::ofstream out(large);
    out << "speed = 2\n" << std::string(Config::kMaxFileBytes, '#');
  }
  const std::string fits = dir_ + "/fits.conf";
  {
    std::ofstream out(fits);
    const std::string line = "speed = 2\n";
    out << line << "#" << std::string(Config::kMaxFileBytes - line.size() - 2, ' ') << "\n";
  }
  ASSERT_EQ(fs::file_size(fits), Config::kMaxFileBytes);
  const std::string link = dir_ + "/link.conf";
  fs::create_symlink(fits, link);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string defaultFile;
    std::string error;  // empty: read, speed 2
  };
  const Case cases[] = {
      {"a FIFO named", {"--config", fifo}, "", fifo + " is a pipe, not a file"},
      {"a FIFO as the user's file", {}, fifo, fifo + " is a pipe, not a file"},
      {"a device", {"--config=/dev/zero"}, "", "/dev/zero is a character device, not a file"},
      {"a folder", {"--config", dir_}, "", dir_ + " is a folder, not a file"},
      {"past the most", {"--config", large}, "", large + " is larger than 1 MiB"},
      {"exactly the most", {"--config", fits}, "", ""},
      {"a link to a file the user named", {"--config", link}, "", ""},
      {"the user's file missing", {}, dir_ + "/absent.conf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config(Keys(), "config");
    const auto errors = Load(config, c.args, {}, c.defaultFile);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << errors.front();
      EXPECT_EQ(config.Get("speed"), c.defaultFile.empty() ? "2" : "20");
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "config file: " + c.error);
    }
  }
}

TEST(ConfigCheckTest, EachCheckTakesItsValuesOnly) {
  struct Case {
    ConfigCheck check;
    std::vector<std::string> taken, refused;
  };
  const Case cases[] = {
      {ConfigCheck::Whole(0, 65535), {"0", "65535", "8080"}, {"65536", "-1", " 1", "1 ", "+1", "1.0", "", "0x10"}},
      {ConfigCheck::Whole(1, 1000000), {"1", "1000000"}, {"0", "1000001", "99999999999999999999"}},
      {ConfigCheck::Decimal(0, std::numeric_limits<double>::infinity()),
       {"0", "0.5", "1e3", "20"},
       {"fast", "-3", "-0.1", "nan", "inf", "3x", "", " 2"}},
      {ConfigCheck::Decimal(0, 86400, true, "seconds"), {"0.001", "86400", "15"}, {"0", "86400.5", "1e300", "soon"}},
      {ConfigCheck::OneOf({"demo", "none"}), {"demo", "none"}, {"", "Demo", "lots"}},
      {ConfigCheck::StartsWith({"smtp://", "smtps://"}, true),
       {"", "smtp://h", "smtps://h:465"},
       {"http://h", "smtp:"}},
      {ConfigCheck::NotEmpty(), {"x"}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check.takes);
    for (const auto& v : c.taken) EXPECT_TRUE(c.check.accepts(v)) << "'" << v << "'";
    for (const auto& v : c.refused) EXPECT_FALSE(c.check.accepts(v)) << "'" << v << "'";
  }
  EXPECT_EQ(ConfigCheck::Decimal(0, 86400, true, "seconds").takes, "a number of seconds above 0, at most 86400");
  EXPECT_EQ(ConfigCheck::Decimal(0, std::numeric_limits<double>::infinity()).takes, "a number of 0 or more");
}

// The usage is made from the table: every flag with its value's name stands in the synopsis,
// wrapped within the width, and in the flag list with its variable and default.
TEST(ConfigUsageTest, TheUsageShowsEveryKeyOfTheTable) {
  std::vector<ConfigKey> keys;
  for (int i = 0; i < 12; ++i)
    keys.emplace_back("setting-" + std::to_string(i), "WM_SETTING_" + std::to_string(i), std::to_string(i * 10), "N",
                      "help of " + std::to_string(i));
  keys.emplace_back("secret", "WM_SECRET", "hunter2", "TOKEN", "a token", ConfigCheck::Any(), false,
                    "the built-in one");
  keys.emplace_back("lab", "", "", "", "a switch", ConfigCheck::Any(), true);
  const Config config(keys);
  const std::string synopsis = config.Synopsis(15, 60);
  const std::string table = config.FlagTable();
  std::istringstream lines(synopsis);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 60u) << line;
  EXPECT_EQ(synopsis.rfind("[--help] [--version] [--setting-0 N]", 0), 0u) << synopsis;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_NE(synopsis.find("[--setting-" + n + " N]"), std::string::npos) << synopsis;
    EXPECT_NE(table.find("  --setting-" + n + " N"), std::string::npos) << table;
    EXPECT_NE(table.find("help of " + n + " (WM_SETTING_" + n + "; default " + std::to_string(i * 10) + ")"),
              std::string::npos)
        << table;
  }
  EXPECT_NE(synopsis.find("[--lab]"), std::string::npos) << synopsis;
  EXPECT_NE(table.find("default the built-in one"), std::string::npos) << table;
  EXPECT_EQ(table.find("hunter2"), std::string::npos) << table;
}

}  // namespace
}  // namespace platform
