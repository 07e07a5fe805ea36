#pragma once
// Raster tiles by URL template, kept in memory (least recently used dropped beyond a count)
// and fetched a few at a time. Driven by the main loop: Request() the tiles the view needs,
// Poll() once a frame, Get() what is ready. Main thread only.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Texture.h"
#include "platform/map/TileFetch.h"
#include "platform/map/TileUrlTemplate.h"
#include "platform/map/WebMercator.h"

namespace platform::map {

struct TileIdHash {
  std::size_t operator()(const TileId& t) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(t.z) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.x)) + 0x7F4A7C15ull + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.y)) + 0x9E3779B9ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

struct TileCacheOptions {
  std::size_t capacity = 256;   // tiles kept in memory (at least 1)
  std::size_t maxInFlight = 6;  // fetches running at once (at least 1)
  double retryAfter = 30.0;     // seconds before a failed tile is fetched again
};

class TileCache {
 public:
  TileCache(TileUrlTemplate urls, TileFetcher fetch, TileCacheOptions options = {});

  // The tiles wanted now, most wanted first. Those not cached, not in flight and not failed
  // recently replace the queue of fetches not yet started, so tiles that left the view are
  // not fetched any more.
  void Request(const std::vector<TileId>& tiles);
  // Collects finished fetches and starts queued ones; `now` in seconds on any steady clock.
  void Poll(double now);
  // The cached picture (now the most recently used), or null.
  TexturePtr Get(TileId tile);

  bool Contains(TileId tile) const { return index_.contains(tile); }
  std::size_t Size() const { return lru_.size(); }
  std::size_t InFlight() const { return inFlight_.size(); }
  std::size_t Queued() const { return queue_.size(); }
  std::uint64_t FetchesStarted() const { return fetchesStarted_; }
  std::uint64_t Failures() const { return failures_; }
  const std::string& LastError() const { return lastError_; }

 private:
  struct Entry {
    TileId id;
    TexturePtr texture;
  };

  bool FailedRecently(TileId tile) const;
  void Insert(TileId tile, TexturePtr texture);

  TileUrlTemplate urls_;
  TileFetcher fetch_;
  TileCacheOptions options_;
  double now_ = 0.0;
  std::list<Entry> lru_;  // front = most recently used
  std::unordered_map<TileId, std::list<Entry>::iterator, TileIdHash> index_;
  std::unordered_map<TileId, TileFetchPoll, TileIdHash> inFlight_;
  std::unordered_map<TileId, double, TileIdHash> failedAt_;
  std::vector<TileId> queue_;
  std::uint64_t fetchesStarted_ = 0;
  std::uint64_t failures_ = 0;
  std::string lastError_;
};

}  // namespace platform::map
