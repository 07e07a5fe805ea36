#pragma once
// The picture files under the data folder: names are always made here, never taken from a
// request, and only such names are ever read back.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace server {

class MediaStore {
 public:
  static constexpr std::string_view kUrlPath = "/media/";

  platform::Result<void> Open(const std::string& dataDir);
  const std::string& Folder() const { return folder_; }

  // All stored files together may take at most `bytes`; StoreNew refuses past it.
  void SetQuota(std::uint64_t bytes) { quota_ = bytes; }
  // Server processes sharing the folder each see the others' files only by counting it again,
  // which the quota check does when its count is older than this.
  void SetRecountInterval(std::chrono::milliseconds interval) { recountEvery_ = interval; }
  // Whether a new file of `bytes` still fits in the quota.
  bool HasRoomFor(std::size_t bytes);
  // Writes a new file named `<prefix>_<random>.png` and returns its name; none when the write
  // fails or the quota is reached.
  std::optional<std::string> StoreNew(std::string_view prefix, std::string_view bytes);
  // Writes a file under a name chosen by the server's own code (demo pictures).
  bool WriteNamed(const std::string& name, const std::vector<uint8_t>& bytes);
  bool Exists(const std::string& name) const;
  std::optional<std::string> Read(const std::string& name) const;
  void Remove(const std::string& name);

  static bool IsStoredName(std::string_view name);

 private:
  bool WriteAtomically(const std::string& name, std::string_view bytes);
  void RecountIfStale();
  std::string folder_;
  std::uint64_t quota_ = UINT64_MAX;
  // What the folder's files take, counted at Open and kept as files come and go; counted again
  // from the folder now and then, for the files other processes added or removed.
  std::atomic<std::uint64_t> used_{0};
  std::chrono::milliseconds recountEvery_{5000};
  std::mutex recount_;
  std::chrono::steady_clock::time_point counted_;  // guarded by recount_
};

}  // namespace server
