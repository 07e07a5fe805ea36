#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <filesystem>
#include <string_view>

namespace platform::storage::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether any file below `root` holds `needle` anywhere in its bytes.
bool TreeContains(const std::filesystem::path& root, std::string_view needle);

}  // namespace platform::storage::testing
