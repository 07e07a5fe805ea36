// Atomic replacement of a file, on the real file system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage/AtomicFile.h"
#include "tests/platform/storage/TempFolder.h"

namespace platform::storage {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // Must stay declared before file_, whose initializer calls folder_.path(); members are built in
  // declaration order.
  testing::TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "data.json";
};

TEST_F(AtomicFileTest, CreatesAndReplacesOwnerOnlyFileWithoutLeftovers) {
  ASSERT_TRUE(AtomicFile::Write(file_, "first"));
  // The second write meets an existing file and is far longer than the first, so the checks below
  // describe a replacement and not a fresh file.
  ASSERT_TRUE(AtomicFile::Write(file_, std::string(100000, 'x')));
  EXPECT_EQ(ReadAll(file_), std::string(100000, 'x'));
  EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryFor(file_)));
  struct stat info {};
  ASSERT_EQ(::stat(file_.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: 0600 is read and write for the
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FailedReplaceKeepsOldContentAndRemovesTemporary) {
  // A folder in the file's place cannot be renamed over: the write fails, nothing is lost.
  std::filesystem::create_directories(file_ / "inside");
  Result<void> result = AtomicFile::Write(file_, "new");
  EXPECT_FALSE(result);
  // The error has to name the target the caller asked for.
  EXPECT_NE(result.error().find(file_.string()), std::string::npos) << result.error();
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "inside"));
  EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryFor(file_)));
}

// Write does not create the parent folder; ICalendarFile::Write, by contrast, makes it first.
TEST_F(AtomicFileTest, MissingFolderIsAnErrorNotACrash) {
  Result<void> result = AtomicFile::Write(folder_.path() / "absent" / "data.json", "x");
  EXPECT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace platform::storage
