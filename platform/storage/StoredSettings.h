#pragma once
// Key-value settings that persist between runs (texts and 32-bit integers), kept in one
// settings file that is replaced atomically after every change. The write (with its fsync,
// which can take tens of milliseconds) runs in the background, so a change never holds up a
// frame; changes made while a write runs go out together in the next one. Not for secrets:
// those go to a CredentialStore.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/Task.h"
#include "platform/storage/Result.h"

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
  ~StoredSettings();  // waits for changes still being written: none is lost
  StoredSettings(const StoredSettings&) = delete;
  StoredSettings& operator=(const StoredSettings&) = delete;

  bool HasKey(std::string_view key) const;
  // A key that is missing, or that holds the other kind of value, gives `fallback`.
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;

  // Each change is saved in the background at once; a failed save is logged and kept in
  // memory, and the next change or Save tries again.
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, std::int32_t value);
  void DeleteKey(std::string_view key);

  // Writes the current values now, on the calling thread, and reports how that went.
  Result Save();
  // Blocks until the changes handed to the background are written (or failed and logged).
  // Never on a frame: for shutdown and tests, on the thread that makes the changes.
  void WaitForWrites() const;

  const std::filesystem::path& FilePath() const { return path_; }

 private:
  using Value = std::variant<std::string, std::int32_t>;

  void Load();
  void ScheduleWrite();  // with mutex_ held
  void WriteInBackground();
  Result WriteSnapshot();  // with writeMutex_ held

  std::filesystem::path folder_;
  std::filesystem::path path_;
  // Writes take writeMutex_ before mutex_, so the file gets the snapshots in the order they
  // were taken and two writers never share the temporary file.
  mutable std::mutex writeMutex_;
  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;    // changed since the last snapshot was written
  bool writing_ = false;  // a background write is running and will take further changes
  Task<void> writer_;
};

}  // namespace platform::storage
