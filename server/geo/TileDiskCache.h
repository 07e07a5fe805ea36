#pragma once
// The tiles kept on disk, under a quota of bytes: the least recently used tiles are removed
// to make room for new ones, so random tiles from a scraper fill at most the quota and then
// only replace one another, never the disk the database and the photos need. The folder is
// scanned once when the cache opens, oldest files counted as least recently used.
//
// Each process keeps its own count: servers sharing one data folder together keep at most
// their quotas added up.
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

class TileDiskCache {
 public:
  TileDiskCache(std::string folder, std::uint64_t quotaBytes);
  TileDiskCache(const TileDiskCache&) = delete;
  TileDiskCache& operator=(const TileDiskCache&) = delete;

  // `relative` is a path the caller built from checked numbers ("5/19/13.png").
  std::optional<std::string> Read(const std::string& relative);
  // Stores the tile, removing the least recently used ones past the quota; a tile larger
  // than the quota is not stored.
  void Write(const std::string& relative, const std::string& bytes);

  std::uint64_t UsedBytes();
  const std::string& Folder() const { return folder_; }

 private:
  struct Entry {
    std::uint64_t size;
    std::list<std::string>::iterator use;
  };
  void Scan();
  void Forget(std::unordered_map<std::string, Entry>::iterator it);

  const std::string folder_;
  const std::uint64_t quota_;
  std::mutex mutex_;             // guards what follows
  std::list<std::string> uses_;  // most recent first
  std::unordered_map<std::string, Entry> files_;
  std::uint64_t used_ = 0;
};

}  // namespace server
