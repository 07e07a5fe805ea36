// The one reader of whole files: only a regular file is read, never a pipe or a device that
// would hold the reader up or feed it without end, and never past the caller's cap. Every
// case is a real file of its kind in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/RegularFile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(RegularFileTest, OnlyARegularFileWithinItsCapIsRead) {
  std::string pattern = (fs::temp_directory_path() / "wm-regular-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const std::string file = dir + "/file";
  std::ofstream(file) << "twelve bytes";
  std::ofstream(dir + "/empty").flush();
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = dir + "/link";
  fs::create_symlink(file, link);
  const std::string linkToFifo = dir + "/link-to-fifo";
  fs::create_symlink(fifo, linkToFifo);

  struct Case {
    const char* name;
    std::string path;
    std::uint64_t cap;
    FileLinks links;
    std::string content;  // when read
    std::string error;    // else
  };
  const Case cases[] = {
      {"a file", file, 100, FileLinks::kRefuse, "twelve bytes", ""},
      {"exactly its cap", file, 12, FileLinks::kRefuse, "twelve bytes", ""},
      {"an empty file", dir + "/empty", 0, FileLinks::kRefuse, "", ""},
      {"a byte past its cap", file, 11, FileLinks::kRefuse, "", file + " is larger than 11 bytes"},
      {"past a cap in MiB", file, 0, FileLinks::kRefuse, "", file + " is larger than 0 MiB"},
      {"missing", dir + "/none", 100, FileLinks::kRefuse, "", "cannot open " + dir + "/none: No such file"},
      {"a FIFO", fifo, 100, FileLinks::kFollow, "", fifo + " is a pipe, not a file"},
      {"a device", "/dev/zero", 100, FileLinks::kFollow, "", "/dev/zero is a character device, not a file"},
      {"a folder", dir, 100, FileLinks::kFollow, "", dir + " is a folder, not a file"},
      {"a link where links are refused", link, 100, FileLinks::kRefuse, "", link + " is a link, not a file"},
      {"a link the caller follows", link, 100, FileLinks::kFollow, "twelve bytes", ""},
      {"a followed link to a FIFO", linkToFifo, 100, FileLinks::kFollow, "", linkToFifo + " is a pipe, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<std::string> read = ReadRegularFile(c.path, c.cap, c.links);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(*read, c.content);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().rfind(c.error, 0), 0u) << read.error();
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace platform
