#pragma once
// GET /tiles/{z}/{x}/{y}.png: base map tiles drawn by TileRenderer, kept on disk under the
// server's data folder and the most recent ones in memory. Concurrent requests for a tile
// that is being drawn wait for that one drawing instead of starting their own.
#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/TileRenderer.h"

namespace server {

class TileService {
 public:
  // The server's own places inside a box, for the dots of the higher zooms.
  using DotSource = std::function<std::vector<TileRenderer::Dot>(const TileBounds&)>;

  struct Options {
    std::string baseMapPath;
    std::string gazetteerPath;
    std::string cacheDir;  // empty: no disk cache
    std::size_t memoryBytes = std::size_t{64} * 1024 * 1024;
    DotSource dots;
  };

  struct Reply {
    int status = 200;
    std::shared_ptr<const std::string> png;  // set when status is 200
    std::string message;                     // otherwise
  };

  explicit TileService(Options options);

  // Parses the three path numbers and answers the tile; 404 for an address off the map, 503
  // when the base map cannot be read.
  Reply Get(const std::string& z, const std::string& x, const std::string& y);
  Reply Get(const TileKey& key);

  // Where the disk cache keeps a tile: built from the checked numbers alone.
  std::string CachePath(const TileKey& key) const;

 private:
  using Png = std::shared_ptr<const std::string>;
  static std::uint64_t Id(const TileKey& key);
  const TileRenderer* Renderer(std::string& error);
  Png FromMemory(std::uint64_t id);
  void Remember(std::uint64_t id, const Png& png);
  Png Produce(const TileKey& key, const TileRenderer& renderer);

  Options options_;
  std::once_flag loadOnce_;
  std::unique_ptr<TileRenderer> renderer_;
  std::string loadError_;

  std::mutex mutex_;                                 // guards everything below
  std::list<std::pair<std::uint64_t, Png>> recent_;  // most recent first
  std::unordered_map<std::uint64_t, std::list<std::pair<std::uint64_t, Png>>::iterator> byId_;
  std::size_t memoryUsed_ = 0;
  std::unordered_map<std::uint64_t, std::shared_future<Png>> drawing_;
};

}  // namespace server
