/*
 * Finds the user's pictures folder, lists the picture files in it and shortens its path for
 * display. The folder comes from the user-dirs file if that gives a usable entry, else from the
 * home folder. Nothing is cached: each call reads the environment and the disk again, and file
 * trouble ends in a fallback or a shorter list, not an error for the caller.
 */
#include "platform/gallery/PicturesFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform::gallery {
namespace {

// An empty HOME counts as unset; the result is then "/", which ShownFolder does not shorten.
std::filesystem::path Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell-quoted path that is absolute
// or starts with "$HOME/", as xdg-user-dirs writes it.
std::optional<std::filesystem::path> FromUserDirs(const std::filesystem::path& file) {
  // A file that cannot be opened yields no lines, so the result is nullopt.
  std::ifstream in(file);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // Unusable lines are skipped, not fatal; the first usable entry wins.
    if (!rest.starts_with(kKey)) continue;
    rest.remove_prefix(kKey.size());
    if (rest.size() < 2 || rest.front() != '"') continue;
    std::string value;
    bool closed = false;
    // Starts after the opening quote and stops at the first unescaped one; a line without a
    // closing quote is skipped.
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == '"') {
        closed = true;
        break;
      }
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;  // a backslash takes the next character as it is
      value += rest[i];
    }
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      // "$HOME/Photos" leaves "/Photos" and gives Home() / "Photos". The slash must go, since
      // appending an absolute path would replace the home part. "$HOMEX" leaves "X" and is
      // skipped.
      const std::string tail = value.substr(5);
      if (!tail.empty() && tail.front() != '/') continue;
      return tail.empty() ? Home() : Home() / tail.substr(1);
    }
    if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

bool IsPictureName(const std::filesystem::path& name) {
  // A file named just ".png" has no extension by the path rules, so it is not taken for a picture.
  std::string ending = name.extension().string();
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending == ".png" || ending == ".jpg" || ending == ".jpeg";
}

}  // namespace

std::filesystem::path PicturesFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, like an unset one.
  const std::filesystem::path configHome =
      config && *config == '/' ? std::filesystem::path(config) : Home() / ".config";
  if (auto folder = FromUserDirs(configHome / "user-dirs.dirs")) return *folder;
  return Home() / "Pictures";
}

PictureFiles ListPictures(const std::filesystem::path& folder, std::size_t limit) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms do not throw on file system errors: a folder that cannot be opened gives
  // no names, and an error midway keeps those already found.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (!it->is_regular_file(kind) || !IsPictureName(it->path().filename())) continue;
    names.push_back(it->path().filename().string());
  }
  // Sorted before the cut, so the names kept are the first in order, not whichever the directory
  // gave first. The order is by bytes: "Z.png" comes before "a.png".
  std::sort(names.begin(), names.end());
  PictureFiles files;
  if (names.size() > limit) {
    // With 503 names and a limit of 500, more is 3.
    files.more = names.size() - limit;
    names.resize(limit);
  }
  files.names = std::move(names);
  return files;
}

std::string ShownFolder(const std::filesystem::path& folder) {
  const std::filesystem::path home = Home();
  const std::filesystem::path relative = folder.lexically_relative(home);
  // With home "/home/u", "/home/u/Pictures" becomes "~/Pictures", home itself "~", and "/data"
  // stays as it is because its relative path starts with "..".
  if (home != "/" && !relative.empty() && *relative.begin() != "..") {
    return relative == "." ? std::string("~") : "~/" + relative.string();
  }
  return folder.string();
}

}  // namespace platform::gallery
