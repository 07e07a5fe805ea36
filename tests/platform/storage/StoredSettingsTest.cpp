// Stored settings on a real settings file in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/StoredSettings.h"
#include "tests/platform/storage/TempFolder.h"

namespace platform::storage {
namespace {

// A missing or unreadable file gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates missing parent folders and replaces an existing file. The length is passed explicitly,
// so zero bytes are written too.
void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class StoredSettingsTest : public ::testing::Test {
 protected:
  // Must stay the first member: the two paths below are initialized from it, in order of
  // declaration. The settings folder itself is not created, so a test starts as on a fresh device
  // unless it writes something.
  testing::TempFolder temp_;
  std::filesystem::path folder_ = temp_.path() / "config" / "waymark";
  std::filesystem::path file_ = folder_ / "settings.json";
};

TEST_F(StoredSettingsTest, ValuesSurviveANewInstance) {
  {
    // Neither Save nor WaitForWrites is called, so the changes must have reached the disk by the
    // time this scope destroys the instance.
    StoredSettings settings(folder_);
    settings.SetInt("REMEMBER", 1);
    settings.SetString("ID", "mona@example.com");
    settings.SetString("EMPTY", "");
    // Covers the characters JSON has to escape (quote, backslash, newline) and UTF-8 sequences of
    // two and four bytes.
    settings.SetString("QUOTED", "a\"b\\c\nd \xd8\xa7 \xf0\x9f\x98\x80");
    settings.SetInt("MIN", std::numeric_limits<std::int32_t>::min());
    settings.SetInt("MAX", std::numeric_limits<std::int32_t>::max());
    settings.SetInt("CHANGED", 1);
    settings.SetInt("CHANGED", 0);
  }
  StoredSettings again(folder_);
  EXPECT_EQ(again.GetInt("REMEMBER"), 1);
  EXPECT_EQ(again.GetString("ID"), "mona@example.com");
  EXPECT_TRUE(again.HasKey("EMPTY"));
  // The fallback differs from the stored value, which tells an empty string from a missing key;
  // the 7 for CHANGED below does the same for a stored 0.
  EXPECT_EQ(again.GetString("EMPTY", "fallback"), "");
  EXPECT_EQ(again.GetString("QUOTED"), "a\"b\\c\nd \xd8\xa7 \xf0\x9f\x98\x80");
  EXPECT_EQ(again.GetInt("MIN"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(again.GetInt("MAX"), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(again.GetInt("CHANGED", 7), 0);
}

// Changes made while a background write runs go out together; the file ends with the last.
TEST_F(StoredSettingsTest, ManyQuickChangesEndWithTheLastOnDisk) {
  StoredSettings settings(folder_);
  for (std::int32_t i = 1; i <= 500; ++i) settings.SetInt("COUNT", i);
  // The second instance reads the file, not this one's memory, so pending writes must finish
  // first.
  settings.WaitForWrites();
  EXPECT_EQ(StoredSettings(folder_).GetInt("COUNT"), 500);
  settings.DeleteKey("COUNT");
  settings.WaitForWrites();
  EXPECT_FALSE(StoredSettings(folder_).HasKey("COUNT"));
}

TEST_F(StoredSettingsTest, MissingKeysAndOtherKindsGiveTheFallback) {
  StoredSettings settings(folder_);
  // Text that looks like a number: GetInt must give its fallback of -1 below, not 12.
  settings.SetString("ID", "12");
  settings.SetInt("REMEMBER", 1);
  EXPECT_FALSE(settings.HasKey("remember"));  // keys are case-sensitive
  EXPECT_EQ(settings.GetInt("NONE"), 0);
  EXPECT_EQ(settings.GetInt("NONE", 5), 5);
  EXPECT_EQ(settings.GetString("NONE"), "");
  EXPECT_EQ(settings.GetInt("ID", -1), -1);
  EXPECT_EQ(settings.GetString("REMEMBER", "x"), "x");
}

TEST_F(StoredSettingsTest, DeleteKeyIsStored) {
  {
    StoredSettings settings(folder_);
    settings.SetString("ID", "mona@example.com");
    settings.SetInt("REMEMBER", 1);
    settings.DeleteKey("ID");
    // Deleting a key that was never set must not disturb the others.
    settings.DeleteKey("NEVER_SET");
    EXPECT_FALSE(settings.HasKey("ID"));
  }
  StoredSettings again(folder_);
  EXPECT_FALSE(again.HasKey("ID"));
  EXPECT_EQ(again.GetInt("REMEMBER"), 1);
}

TEST_F(StoredSettingsTest, FreshDeviceReadsEmptyWithALogLineAndWritesNothing) {
  // The capture comes first so that a line logged during construction is caught as well.
  Debug::Capture log;
  StoredSettings settings(folder_);
  EXPECT_FALSE(settings.HasKey("REMEMBER"));
  EXPECT_EQ(settings.GetInt("REMEMBER"), 0);
  EXPECT_TRUE(log.Contains("Settings: "));
  // Reading alone must not create the folder.
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(StoredSettingsTest, SavedFileIsOwnerOnlyJsonWithoutTemporary) {
  StoredSettings settings(folder_);
  settings.SetInt("REMEMBER", 1);
  ASSERT_TRUE(settings.Save());
  EXPECT_EQ(settings.FilePath(), file_);
  EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryFor(file_)));
  // Exactly one entry means no stray file under another name either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1);
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(ReadAll(file_).find("\"REMEMBER\": 1"), std::string::npos) << ReadAll(file_);
}

// `name` becomes part of the test's name, so it may hold only letters and digits. `bytes` is a
// std::string because the content may contain zero bytes.
struct CorruptCase {
  const char* name;
  std::string bytes;
};

class CorruptSettingsTest : public StoredSettingsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptSettingsTest, ReadsEmptyLogsAndRecoversOnNextChange) {
  WriteAll(file_, GetParam().bytes);
  {
    Debug::Capture log;
    StoredSettings settings(folder_);
    EXPECT_FALSE(settings.HasKey("REMEMBER"));
    EXPECT_TRUE(log.Contains(file_.string()));
    // This change has to replace the unreadable content; the new instance below proves that the
    // file is valid again.
    settings.SetInt("REMEMBER", 1);
  }
  StoredSettings again(folder_);
  EXPECT_EQ(again.GetInt("REMEMBER"), 1);
}

// The binary case passes its length of 5 because its first byte is zero and would otherwise end
// the string. The last case is well-formed JSON apart from the byte 0xFF, which can't occur in
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptSettingsTest,
    ::testing::Values(CorruptCase{"Empty", ""}, CorruptCase{"Garbage", "REMEMBER=1\n"},
                      CorruptCase{"Truncated", "{\n  \"ID\": \"mona@exa"}, CorruptCase{"TopLevelArray", "[1,2]"},
                      CorruptCase{"Binary", std::string("\0\x01\xff\xfe{", 5)},
                      CorruptCase{"InvalidUtf8", "{\"ID\":\"\xff\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredSettingsTest, ValuesOfUnknownKindsAreSkippedOthersRead) {
  // HUGE is above the 32-bit maximum of 2147483647 and must be skipped, not wrapped; likewise REAL
  // must not be rounded to an integer.
  WriteAll(file_, R"({"ID":"mona@example.com","REMEMBER":1,"LIST":[1],"REAL":1.5,"FLAG":true,
                     "HUGE":99999999999,"NESTED":{"a":1},"NULL":null})");
  StoredSettings settings(folder_);
  EXPECT_EQ(settings.GetString("ID"), "mona@example.com");
  EXPECT_EQ(settings.GetInt("REMEMBER"), 1);
  for (const char* key : {"LIST", "REAL", "FLAG", "HUGE", "NESTED", "NULL"}) EXPECT_FALSE(settings.HasKey(key)) << key;
}

TEST_F(StoredSettingsTest, LeftoverTemporaryFileIsReplacedNotRead) {
  // Only the temporary file exists here, so finding ID would mean that it had been read.
  WriteAll(AtomicFile::TemporaryFor(file_), R"({"REMEMBER":1,"ID":"from a crashed write"})");
  StoredSettings settings(folder_);
  EXPECT_FALSE(settings.HasKey("ID"));
  settings.SetString("ID", "mona@example.com");
  settings.WaitForWrites();
  EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryFor(file_)));
  StoredSettings again(folder_);
  EXPECT_EQ(again.GetString("ID"), "mona@example.com");
  // REMEMBER was only in the leftover, so its absence shows that the old content was not merged
  // into the new file.
  EXPECT_FALSE(again.HasKey("REMEMBER"));
}

TEST_F(StoredSettingsTest, TemporaryNameTakenByALinkDoesNotWriteThroughIt) {
  const auto victim = temp_.path() / "victim.txt";
  WriteAll(victim, "untouched");
  std::filesystem::create_directories(folder_);
  // Opening the temporary name for writing in the ordinary way would follow this link and
  // overwrite the victim.
  std::filesystem::create_symlink(victim, AtomicFile::TemporaryFor(file_));
  StoredSettings settings(folder_);
  settings.SetString("ID", "mona@example.com");
  settings.WaitForWrites();
  EXPECT_EQ(ReadAll(victim), "untouched");
  EXPECT_EQ(StoredSettings(folder_).GetString("ID"), "mona@example.com");
}

TEST_F(StoredSettingsTest, TemporaryNameTakenByAFolderIsCleared) {
  // The inner folder makes the obstacle non-empty, so a plain rmdir or unlink could not remove it.
  std::filesystem::create_directories(AtomicFile::TemporaryFor(file_) / "junk");
  StoredSettings settings(folder_);
  settings.SetInt("REMEMBER", 1);
  EXPECT_TRUE(settings.Save());
  EXPECT_EQ(StoredSettings(folder_).GetInt("REMEMBER"), 1);
}

TEST_F(StoredSettingsTest, UnwritableFolderIsAnErrorKeptInMemory) {
  // A regular file in the middle of the path blocks folder creation even for root, which
  // permission bits would not.
  WriteAll(temp_.path() / "blocked", "a file where the folder should be");
  Debug::Capture log;
  StoredSettings settings(temp_.path() / "blocked" / "waymark");
  settings.SetInt("REMEMBER", 1);
  EXPECT_EQ(settings.GetInt("REMEMBER"), 1);
  // The failure is logged by the background write, so the log can be checked only after waiting.
  // Save below returns the error to its caller instead.
  settings.WaitForWrites();
  EXPECT_TRUE(log.Contains("Settings: not saved: "));
  Result saved = settings.Save();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved.error.empty());
}

// A writer killed at arbitrary moments, many times over, always leaves a complete file
// holding one of the values it wrote.
TEST_F(StoredSettingsTest, KilledWriterLeavesACompleteFile) {
  // Written directly: the background writer's thread must not exist in the parent when it
  // forks, or the children would inherit a pool whose thread is not there.
  std::filesystem::create_directories(folder_);
  // The file is complete before the first round, and each later round starts from what the last
  // killed writer left.
  ASSERT_TRUE(AtomicFile::Write(file_, R"({"COUNT":0})"));
  for (int round = 0; round < 20; ++round) {
    // The writer sends one byte through this pipe once a save has succeeded, so the kill cannot
    // come before there is something to check.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ready[0]);
      StoredSettings settings(folder_);
      // The size grows by 512 bytes a round, from 4096 to 13824, so that the kills meet writes of
      // different lengths.
      const std::string padding(4096 + round * 512, 'p');
      // The loop has no exit, so the child never returns into the test framework; only the
      // parent's kill ends it. After the byte is sent it keeps writing, so the kill may land in
      // mid-write.
      for (std::int32_t i = 1;; ++i) {
        settings.SetString("PADDING", padding);
        settings.SetInt("COUNT", i);
        if (i == 3 && settings.Save()) (void)!::write(ready[1], "r", 1);
      }
    }
    ::close(ready[1]);
    char c = 0;
    // Blocks until the byte arrives. If the writer dies early, read returns 0, because the parent
    // has closed its own write end.
    const auto got = ::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // Checked only after the kill and the wait, so a failure here leaves no writer running.
    ASSERT_EQ(got, 1);

    const std::string text = ReadAll(file_);
    StoredSettings after(folder_);
    ASSERT_TRUE(after.HasKey("COUNT")) << "round " << round << ": " << text.substr(0, 80);
    // The byte followed a save made at i = 3; a count of 0 or 1 would be a state from before it.
    EXPECT_GE(after.GetInt("COUNT"), 2) << "round " << round;
  }
}

TEST(StoredSettingsFolderTest, DefaultFolderFollowsXdgConfigHome) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copies are needed because the setenv calls below may invalidate the pointers from getenv.
  const std::string xdg = savedXdg ? savedXdg : "";
  const std::string home = savedHome ? savedHome : "";

  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(StoredSettings::DefaultFolder(), std::filesystem::path("/cfg/waymark"));
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  // The XDG rules accept absolute paths only, so a relative value counts as unset and HOME
  // decides.
  EXPECT_EQ(StoredSettings::DefaultFolder(), std::filesystem::path("/home/someone/.config/waymark"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(StoredSettings::DefaultFolder(), std::filesystem::path("/home/someone/.config/waymark"));

  // If the variable was unset before the test, the unsetenv above has already restored that.
  if (savedXdg) ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  if (savedHome) {
    ::setenv("HOME", home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace platform::storage
