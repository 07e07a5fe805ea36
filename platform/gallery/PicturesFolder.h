#pragma once
// The user's pictures folder and the pictures in it, for choosing a photo inside the app
// where the desktop offers no file chooser.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::gallery {

// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs),
// else ~/Pictures.
std::filesystem::path PicturesFolder();

// The folder's PNG and JPEG files (by their ending: .png, .jpg, .jpeg in any case), names
// only, in name order; at most `limit` of them, the rest counted in `more`. Sub-folders are
// not entered. A folder that is missing or unreadable holds none.
struct PictureFiles {
  std::vector<std::string> names;
  std::size_t more = 0;
};
PictureFiles ListPictures(const std::filesystem::path& folder, std::size_t limit);

// The folder as a person reads it: under the home folder written "~/...".
std::string ShownFolder(const std::filesystem::path& folder);

}  // namespace platform::gallery
