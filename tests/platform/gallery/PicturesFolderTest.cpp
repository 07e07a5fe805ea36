/*
 * Checks how the pictures folder is found, how its images are listed and how a folder is shortened
 * for display. Each case runs in a throwaway home: SetUp points HOME and XDG_CONFIG_HOME into a
 * temporary folder before anything is looked up, and TearDown puts the saved values back. The
 * table cases write a user-dirs.dirs file there and compare the folder that PicturesFolder finds,
 * while the other tests pass paths straight to ListPictures and ShownFolder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "platform/gallery/PicturesFolder.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/TestImages.h"

namespace platform::gallery {
namespace {

namespace fs = std::filesystem;

class PicturesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.path() / "home";
    fs::create_directories(home_ / ".config");
    Set("HOME", home_.string());
    Set("XDG_CONFIG_HOME", (home_ / ".config").string());
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      // An empty optional marks a variable that was unset before the test, so it is removed again
      // rather than left as an empty string.
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const std::string& value) {
    // Only the first Set of a name records the old value; a second one would otherwise save the
    // test's own value as the original.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied before setenv runs, since setenv may invalidate the pointer that
      // getenv returned.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // PicturesFolder reads it.
  void WriteUserDirs(const std::string& text) { std::ofstream(home_ / ".config" / "user-dirs.dirs") << text; }
  void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  storage::testing::TempFolder folder_;
  fs::path home_;
  std::map<std::string, std::optional<std::string>> saved_;
};

struct DirsCase {
  const char* file;      // user-dirs.dirs, or null for none
  const char* expected;  // relative to the home folder, or absolute
};

class UserDirsTest : public PicturesFolderTest, public ::testing::WithParamInterface<DirsCase> {};

TEST_P(UserDirsTest, ReadsXdgPicturesDirLikeXdgUserDirs) {
  if (GetParam().file) WriteUserDirs(GetParam().file);
  const std::string written = GetParam().expected;
  // Home itself is a branch of its own because joining an empty path would add a trailing
  // separator, and the result would not equal home_.
  const fs::path expected = written.empty() ? home_ : written[0] == '/' ? fs::path(written) : home_ / written;
  EXPECT_EQ(PicturesFolder(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UserDirsTest,
    ::testing::Values(DirsCase{nullptr, "Pictures"}, DirsCase{"", "Pictures"},
                      DirsCase{"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                               "Bilder"},
                      DirsCase{"XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
                      DirsCase{"  XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Photos\"\n", "My \"Best\" Photos"},
                      DirsCase{"XDG_PICTURES_DIR=\"$HOME\"\n", ""},
                      // Not in xdg-user-dirs' form: the default holds.
                      DirsCase{"XDG_PICTURES_DIR=\"relative/photos\"\n", "Pictures"},
                      DirsCase{"XDG_PICTURES_DIR=$HOME/Unquoted\n", "Pictures"},
                      DirsCase{"XDG_PICTURES_DIR=\"$HOMEBOY/x\"\n", "Pictures"},
                      DirsCase{"#XDG_PICTURES_DIR=\"$HOME/Commented\"\n", "Pictures"}));

TEST_F(PicturesFolderTest, ListsPngAndJpegFilesByNameAndNothingElse) {
  const fs::path pictures = home_ / "Pictures";
  // This also creates the Pictures folder that the files below go into.
  fs::create_directories(pictures / "Trips.png");  // a folder, however it is named
  const auto png = testsupport::MakePng(testsupport::PngKind::Rgb8, 8, 8).bytes;
  const auto jpeg = testsupport::MakeJpeg(8, 8, 10, 20, 30);
  WriteFile(pictures / "b.png", png);
  WriteFile(pictures / "a.JPG", jpeg);
  WriteFile(pictures / "c.jpeg", jpeg);
  WriteFile(pictures / "notes.txt", {'h', 'i'});
  WriteFile(pictures / "scan.tiff", {1, 2});
  // A link to a file is listed under the link's own name; one whose target is gone is left out.
  fs::create_symlink(pictures / "b.png", pictures / "link.png");
  fs::create_symlink(pictures / "gone.png", pictures / "dangling.png");

  const PictureFiles all = ListPictures(pictures, 100);
  EXPECT_EQ(all.names, (std::vector<std::string>{"a.JPG", "b.png", "c.jpeg", "link.png"}));
  EXPECT_EQ(all.more, 0u);

  // The limit keeps the first names in order and `more` counts the rest: 4 pictures less 2 shown
  // leaves 2.
  const PictureFiles some = ListPictures(pictures, 2);
  EXPECT_EQ(some.names, (std::vector<std::string>{"a.JPG", "b.png"}));
  EXPECT_EQ(some.more, 2u);

  // A missing folder and a path that is a plain file both give an empty list, not an exception.
  EXPECT_TRUE(ListPictures(home_ / "missing", 100).names.empty());
  EXPECT_TRUE(ListPictures(pictures / "b.png", 100).names.empty());
}

TEST_F(PicturesFolderTest, ShowsFoldersUnderHomeWithATilde) {
  EXPECT_EQ(ShownFolder(home_ / "Pictures"), "~/Pictures");
  EXPECT_EQ(ShownFolder(home_), "~");
  EXPECT_EQ(ShownFolder("/srv/photos"), "/srv/photos");
  // This path starts with the same characters as home but lies beside it, so a plain prefix
  // comparison would wrongly shorten it.
  EXPECT_EQ(ShownFolder(home_.string() + "-other/Pictures"), home_.string() + "-other/Pictures");
}

}  // namespace
}  // namespace platform::gallery
