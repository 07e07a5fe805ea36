/*
 * Loads a JSON object of strings and 32-bit integers into a map at construction, answers reads
 * from that map, and writes the whole map back after a change. A setter updates the map and marks
 * it dirty under mutex_, then starts a background writer unless one is running. The writer repeats
 * snapshot and file write until it finds nothing dirty. Save takes the same snapshot path on the
 * caller's thread, with writeMutex_ keeping the two apart.
 */
#include "platform/storage/StoredSettings.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/engine/Debug.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/storage/AtomicFile.h"

namespace platform::storage {
namespace {

constexpr std::string_view kLogPrefix = "Settings: ";

void LogLine(const std::string& text) { Debug::Log(std::string(kLogPrefix) + text); }

}  // namespace

std::filesystem::path StoredSettings::DefaultFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config && std::filesystem::path(config).is_absolute()) {
    return std::filesystem::path(config) / "waymark";
  }
  const char* home = std::getenv("HOME");
  // With HOME unset or empty the result is ./.config/waymark, relative to the working directory.
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "waymark";
}

// path_ is built from folder_, not from the parameter, which has been moved from by then; this
// relies on folder_ being declared before path_.
StoredSettings::StoredSettings(std::filesystem::path folder) : folder_(std::move(folder)), path_(folder_ / kFileName) {
  Load();
}

StoredSettings::~StoredSettings() { WaitForWrites(); }

void StoredSettings::Load() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    std::error_code error;
    if (std::filesystem::exists(path_, error)) {
      LogLine("cannot read " + path_.string() + ", starting empty");
    } else {
      LogLine("no settings at " + path_.string() + " yet, starting empty");
    }
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  bool object = false;
  const Result<void> parsed = json::JsonValue::Parse(text.str(), [&](const json::JsonValue& document) {
    if (!document.IsObject()) return;
    object = true;
    for (const auto& [key, value] : document.Members()) {
      const std::optional<std::int64_t> number = value.Integer();
      if (const std::optional<std::string_view> string = value.String()) {
        values_.emplace(std::string(key), std::string(*string));
      } else if (number && *number >= std::numeric_limits<std::int32_t>::min() &&
                 *number <= std::numeric_limits<std::int32_t>::max()) {
        // 2147483647 is kept, while 2147483648 falls through to the log line. An ignored entry
        // never enters values_, so the next snapshot written leaves it out.
        values_.emplace(std::string(key), static_cast<std::int32_t>(*number));
      } else {
        LogLine("ignoring the stored value of " + std::string(key) + " in " + path_.string());
      }
    }
  });
  if (!parsed || !object) {
    // Left in place until the next change replaces it, so nothing is destroyed by reading.
    LogLine("unreadable settings in " + path_.string() + ", starting empty");
  }
}

bool StoredSettings::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

std::string StoredSettings::GetString(std::string_view key, std::string_view fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return std::string(fallback);
}

std::int32_t StoredSettings::GetInt(std::string_view key, std::int32_t fallback) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (const auto* number = std::get_if<std::int32_t>(&it->second)) return *number;
  return fallback;
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  ScheduleWrite();
}

void StoredSettings::SetInt(std::string_view key, std::int32_t value) {
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(value));
  ScheduleWrite();
}

void StoredSettings::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  // Deleting an absent key changes nothing, so it causes no write.
  if (it == values_.end()) return;
  values_.erase(it);
  ScheduleWrite();
}

Result<void> StoredSettings::Save() {
  // Waits for a background write in progress. The snapshot clears dirty_, so a background writer
  // that gets its turn afterwards may find nothing left to do.
  std::lock_guard write(writeMutex_);
  return WriteSnapshot();
}

void StoredSettings::WaitForWrites() const {
  // The task's done flag, not writing_, says the writer has let go of this object: it is
  // released only after the writer returned and unlocked both mutexes. Only the thread that
  // makes changes starts writers, and it is the one waiting here.
  for (;;) {
    writer_.Wait();
    std::lock_guard lock(mutex_);
    if (!writing_) return;
  }
}

void StoredSettings::ScheduleWrite() {
  dirty_ = true;
  if (writing_) return;  // the running write takes this change too
  writing_ = true;
  writer_ = Task<void>::Start([this] { WriteInBackground(); });
}

void StoredSettings::WriteInBackground() {
  for (;;) {
    // Taken anew each round, so a waiting Save can get in between two writes.
    std::lock_guard write(writeMutex_);
    {
      std::lock_guard lock(mutex_);
      // Testing dirty_ and clearing writing_ under one hold of mutex_ leaves no gap: a change made
      // before it is seen here, and one made after it starts a new writer.
      if (!dirty_) {
        writing_ = false;
        return;
      }
    }
    // A failure does not set dirty_ again, so the loop ends instead of retrying endlessly on, say,
    // a full disk.
    if (const Result<void> saved = WriteSnapshot(); !saved) LogLine("not saved: " + saved.error());
  }
}

Result<void> StoredSettings::WriteSnapshot() {
  std::string text;
  {
    // Held only while the text is built, so reads and changes do not wait for the disk.
    std::lock_guard lock(mutex_);
    json::JsonWriter document(2);
    document.BeginObject();
    for (const auto& [key, value] : values_) {
      document.Key(key);
      if (const auto* string = std::get_if<std::string>(&value)) {
        document.String(*string);
      } else {
        document.Int(std::get<std::int32_t>(value));
      }
    }
    document.EndObject();
    // Cleared together with the copy, before the file is written: a change arriving during the
    // write sets it again and gets another round.
    dirty_ = false;
    // Invalid UTF-8 in a value is replaced rather than failing the whole save.
    text = document.Text() + "\n";
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return Failure("cannot make " + folder_.string() + ": " + error.message());
  return AtomicFile::Write(path_, text);
}

}  // namespace platform::storage
