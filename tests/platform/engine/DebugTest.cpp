// The debug log: one sink whose error lines are marked where a person reads them and are
// never silenced, while a capture keeps every line's exact text and knows which were errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine/Debug.h"

namespace {

using platform::Debug;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DebugLog, ErrorsAreMarkedAndNeverSilenced) {
  struct Case {
    const char* name;
    bool quiet;
    bool toFile;
    std::string expected;  // what a person reads on stderr or in the file
  };
  const Case cases[] = {
      {"stderr", false, false, "plain line\nerror: broken line\n"},
      {"stderr, quiet: only the error", true, false, "error: broken line\n"},
      {"file", false, true, "plain line\nerror: broken line\n"},
      {"file, quiet: a file is never quiet", true, true, "plain line\nerror: broken line\n"},
  };
  char folder[] = "/tmp/wm-debuglog-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path file = std::filesystem::path(folder) / "log.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    if (c.toFile) {
      ASSERT_TRUE(Debug::LogToFile(file.string()));
    }
    Debug::SetQuiet(c.quiet);
    testing::internal::CaptureStderr();
    Debug::Log("plain line");
    Debug::LogError("broken line");
    const std::string onStderr = testing::internal::GetCapturedStderr();
    Debug::SetQuiet(false);
    Debug::LogToFile("");
    EXPECT_EQ(c.toFile ? ReadFile(file) : onStderr, c.expected);
    if (c.toFile) {
      EXPECT_EQ(onStderr, "");
    }
  }
  std::filesystem::remove_all(folder);
}

// The log holds the user id, the backend's proof of login: nobody but its owner reads it,
// whatever the umask, and a file left readable by an earlier run is closed up again.
TEST(DebugLog, TheLogFileIsReadableByItsOwnerOnly) {
  char folder[] = "/tmp/wm-debuglog-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path fresh = std::filesystem::path(folder) / "fresh.log";
  const std::filesystem::path old = std::filesystem::path(folder) / "old.log";
  std::ofstream(old) << "earlier run\n";
  std::filesystem::permissions(old, std::filesystem::perms::all);
  const mode_t savedMask = ::umask(0);
  for (const auto& path : {fresh, old}) {
    SCOPED_TRACE(path.filename().string());
    ASSERT_TRUE(Debug::LogToFile(path.string()));
    Debug::Log("id 42");
    Debug::LogToFile("");
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(ReadFile(path).find("id 42\n"), std::string::npos);
  }
  ::umask(savedMask);
  EXPECT_EQ(ReadFile(old), "earlier run\nid 42\n");  // appended, not replaced
  // A device is written as it is: its modes are not the log's to change.
  EXPECT_TRUE(Debug::LogToFile("/dev/null"));
  Debug::LogToFile("");
  std::filesystem::remove_all(folder);
}

TEST(DebugLog, CaptureKeepsTheTextAndTellsErrorsApart) {
  Debug::SetQuiet(true);
  Debug::Capture log;
  Debug::Log("Data: {}");
  Debug::LogError("Popup not in the scene: Dialogue");
  Debug::Write(Debug::Level::Info, "remember");
  Debug::SetQuiet(false);
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Data: {}", "Popup not in the scene: Dialogue", "remember"}));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Popup not in the scene: Dialogue"}));
  EXPECT_TRUE(log.HasLine("Popup not in the scene: Dialogue")) << "no mark in the captured text";
  log.Clear();
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
