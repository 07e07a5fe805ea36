#pragma once
// Key-value settings that persist between runs (texts and 32-bit integers), kept in one
// settings file that is replaced atomically on every change. Not for secrets: those go to
// a CredentialStore.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/Result.h"

namespace platform::storage {

class StoredSettings {
 public:
  static constexpr std::string_view kFileName = "settings.json";

  // The app's own folder in the user's config folder: $XDG_CONFIG_HOME/waymark, or
  // ~/.config/waymark when XDG_CONFIG_HOME is unset or not absolute.
  static std::filesystem::path DefaultFolder();

  // Reads `folder`/settings.json. A missing or unreadable file gives empty settings and a
  // log line; the file is written (and the folder made) on the first change.
  explicit StoredSettings(std::filesystem::path folder);

  bool HasKey(std::string_view key) const;
  // A key that is missing, or that holds the other kind of value, gives `fallback`.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;

  // Each change is saved at once; a failed save is logged and kept in memory, and the
  // next change or Save tries again.
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, std::int32_t value);
  void DeleteKey(std::string_view key);

  Result<void> Save();

  const std::filesystem::path& FilePath() const { return path_; }

 private:
  using Value = std::variant<std::string, std::int32_t>;

  void Load();
  Result<void> SaveLocked();
  void SaveAndLog();

  std::filesystem::path folder_;
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace platform::storage
