#pragma once
// Runs one of the built executables as a person would from a shell: in a throw-away home,
// bounded by `timeout`, stdin closed, and hands back its exit status, stdout and stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct CommandRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A test fixture with its own home folder; Run() starts a binary in it.
class CommandHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-command-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

  static std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // `env` is put as it stands between `env` and the home's variables: "-u NAME" and
  // "NAME=value" words of the test's own.
  CommandRun Run(const std::string& binary, const std::vector<std::string>& args, const std::string& env = "") const {
    std::string command = "env " + env + " HOME=" + Quote(home_) + " XDG_CONFIG_HOME=" + Quote(home_ + "/config") +
                          " timeout 60 " + Quote(binary);
    for (const auto& a : args) command += " " + Quote(a);
    command += " >" + Quote(home_ + "/out") + " 2>" + Quote(home_ + "/err") + " </dev/null";
    CommandRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Read(home_ + "/out");
    run.err = Read(home_ + "/err");
    return run;
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string home_;
};

}  // namespace testsupport
