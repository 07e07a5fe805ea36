/*
 * Keeps files in a folder under a byte quota, tracked by an in-memory index: a list ordered by
 * use, and a map from relative path to size and list position. Construction fills both from the
 * disk; after that a hit or a write moves its entry to the front, and eviction takes from the
 * back. One mutex guards the index, while tile contents are read and written outside it, so slow
 * file transfers do not hold up other lookups.
 */
#include "server/geo/TileDiskCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/engine/RegularFile.h"

namespace server {
namespace fs = std::filesystem;

namespace {

// A tile is a few kilobytes; anything much larger in the folder is not one of ours.
constexpr std::uint64_t kMostTileBytes = std::uint64_t{4} * 1024 * 1024;

// Written beside the target and renamed over it, so a reader never sees half a tile and two
// servers writing one tile leave one whole file.
bool WriteAtomically(const fs::path& path, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  // The process id keeps two servers' partial files apart, and the ending is not ".png", so Scan()
  // passes over any left behind.
  const std::string partial = path.string() + "." + std::to_string(::getpid()) + ".partial";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t put = 0;
  // write() may take fewer bytes than asked, so each round resumes at `put`.
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  // close() comes first in the test so that the descriptor is released even after a short write.
  const bool whole = ::close(fd) == 0 && put == bytes.size();
  if (!whole) {
    fs::remove(partial, ignored);
    return false;
  }
  fs::rename(partial, path, ignored);
  if (ignored) {
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace

TileDiskCache::TileDiskCache(std::string folder, std::uint64_t quotaBytes)
    : folder_(std::move(folder)), quota_(quotaBytes) {
  Scan();
}

void TileDiskCache::Scan() {
  struct Found {
    std::string relative;
    std::uint64_t size;
    fs::file_time_type written;
  };
  std::vector<Found> found;
  std::error_code ec;
  const fs::path root(folder_);
  // A folder that cannot be opened sets `ec`, and the cache starts empty.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || it->path().extension() != ".png") continue;
    const std::uint64_t size = it->file_size(entryError);
    const fs::file_time_type written = it->last_write_time(entryError);
    if (entryError) continue;
    found.push_back({fs::relative(it->path(), root, entryError).string(), size, written});
  }
  // Newest first, as the list of uses keeps them.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
  std::lock_guard lock(mutex_);
  for (Found& file : found) {
    uses_.push_back(file.relative);
    // List iterators survive splices and the removal of other nodes, so the map can hold them.
    files_.emplace(std::move(file.relative), Entry{file.size, std::prev(uses_.end())});
    used_ += file.size;
  }
  // A quota lowered since the last run takes effect now.
  while (used_ > quota_ && !uses_.empty()) Forget(files_.find(uses_.back()));
}

// The caller holds mutex_. The list node goes before the map entry, which holds the iterator to
// it.
void TileDiskCache::Forget(std::unordered_map<std::string, Entry>::iterator it) {
  if (it == files_.end()) return;
  std::error_code ignored;
  fs::remove(fs::path(folder_) / it->first, ignored);
  used_ -= std::min(used_, it->second.size);
  uses_.erase(it->second.use);
  files_.erase(it);
}

std::optional<std::string> TileDiskCache::Read(const std::string& relative) {
  {
    std::lock_guard lock(mutex_);
    auto it = files_.find(relative);
    if (it == files_.end()) return std::nullopt;
    // Relinks the node without copying it, so the stored iterator stays valid.
    uses_.splice(uses_.begin(), uses_, it->second.use);
  }
  // An empty file is a write that never finished: no tile.
  auto bytes = platform::ReadRegularFile((fs::path(folder_) / relative).string(), kMostTileBytes);
  if (!bytes || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

void TileDiskCache::Write(const std::string& relative, const std::string& bytes) {
  if (bytes.empty() || bytes.size() > quota_) return;
  if (!WriteAtomically(fs::path(folder_) / relative, bytes)) return;
  std::lock_guard lock(mutex_);
  if (auto it = files_.find(relative); it != files_.end()) {
    // A replaced tile's old size comes off before the new one is added below: with 100 used, 30
    // replaced by 50 gives 120.
    used_ -= std::min(used_, it->second.size);
    it->second.size = bytes.size();
    uses_.splice(uses_.begin(), uses_, it->second.use);
  } else {
    uses_.push_front(relative);
    files_.emplace(relative, Entry{bytes.size(), uses_.begin()});
  }
  used_ += bytes.size();
  while (used_ > quota_ && uses_.size() > 1) Forget(files_.find(uses_.back()));
}

std::uint64_t TileDiskCache::UsedBytes() {
  std::lock_guard lock(mutex_);
  return used_;
}

}  // namespace server
