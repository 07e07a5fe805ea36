#pragma once
// GET /tiles/{z}/{x}/{y}.png: base map tiles drawn by TileRenderer, kept on disk under the
// server's data folder and the most recent ones in memory. Concurrent requests for a tile
// that is being drawn wait for that one drawing instead of starting their own. A tile that
// shows the server's places is kept under a fingerprint of those places, so a place added,
// moved or renamed shows on the next request rather than when the caches forget the old
// picture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/geo/TileDiskCache.h"
#include "server/geo/TileRenderer.h"

namespace server {

class TileService {
 public:
  // The server's own places in and around a box, for the dots and names of the higher zooms.
  using DotSource = std::function<std::vector<TileRenderer::Dot>(const TileBounds&)>;

  struct Options {
    std::string baseMapPath;
    std::string gazetteerPath;
    std::string cacheDir;  // empty: no disk cache
    std::size_t memoryBytes = std::size_t{64} * 1024 * 1024;
    DotSource dots;
    // The disk cache's quota, and the highest zoom it stores: tiles past it (too many to
    // keep, each seen by few) are drawn for each request and kept in memory only.
    std::uint64_t diskBytes = std::uint64_t{1024} * 1024 * 1024;
    int storedZoom = 14;
  };
  // Asked before a tile is drawn afresh (found in neither cache); false refuses it (429).
  using DrawPermit = std::function<bool()>;

  struct Reply {
    int status = 200;
    std::shared_ptr<const std::string> png;  // set when status is 200
    std::string message;                     // otherwise
  };

  explicit TileService(Options options);

  // Parses the three path numbers and answers the tile; 404 for an address off the map, 503
  // when the base map cannot be read.
  Reply Get(const std::string& z, const std::string& x, const std::string& y, const DrawPermit& mayDraw = {});
  Reply Get(const TileKey& key, const DrawPermit& mayDraw = {});
  // Bytes of tiles on disk now, by this process's count.
  std::uint64_t DiskBytes() const { return disk_ ? disk_->UsedBytes() : 0; }

  // Where the disk cache keeps a tile: built from the checked numbers alone (the tile's
  // address, and for tiles with dots the fingerprint of their places), in a folder for the
  // base map and gazetteer files drawn from, so that tiles drawn from older ones are not
  // served once the files are replaced.
  std::string CachePath(const TileKey& key, std::uint64_t places = 0) const;

 private:
  using Png = std::shared_ptr<const std::string>;
  // A tile in the caches: its address and the fingerprint of the places it shows.
  struct CacheId {
    std::uint64_t tile = 0;
    std::uint64_t places = 0;
    bool operator==(const CacheId&) const = default;
  };
  struct CacheIdHash {
    std::size_t operator()(const CacheId& id) const noexcept {
      return static_cast<std::size_t>(id.tile * 0x9E3779B97F4A7C15ULL ^ id.places);
    }
  };
  static std::uint64_t Id(const TileKey& key);
  // The renderer, loaded on first use; a failure, the same every time, when the base map is unusable.
  platform::Result<const TileRenderer*> Renderer();
  Png FromMemory(const CacheId& id);
  void Remember(const CacheId& id, const Png& png);
  // The tile from disk or drawn; null when `mayDraw` refused the drawing.
  Png Produce(const TileKey& key, std::uint64_t places, const std::vector<TileRenderer::Dot>& dots,
              const TileRenderer& renderer, const DrawPermit& mayDraw);
  std::string RelativePath(const TileKey& key, std::uint64_t places) const;

  Options options_;
  std::once_flag loadOnce_;
  std::unique_ptr<TileRenderer> renderer_;
  platform::Result<void> loaded_;
  std::string mapStamp_;                 // set with renderer_
  std::unique_ptr<TileDiskCache> disk_;  // null without a cache folder

  std::mutex mutex_;                           // guards everything below
  std::list<std::pair<CacheId, Png>> recent_;  // most recent first
  std::unordered_map<CacheId, std::list<std::pair<CacheId, Png>>::iterator, CacheIdHash> byId_;
  std::size_t memoryUsed_ = 0;
  std::unordered_map<CacheId, std::shared_future<Png>, CacheIdHash> drawing_;
};

}  // namespace server
