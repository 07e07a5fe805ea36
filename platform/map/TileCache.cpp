/*
 * Takes tiles from a queue through running fetches into a least recently used list. Request()
 * rebuilds the queue; Poll() first collects finished fetches, which frees slots, and then starts
 * queued ones in order. index_ points at the nodes of lru_, so the two must change together.
 * failedAt_ holds back failed tiles, timed by the clock value last given to Poll().
 */
#include "platform/map/TileCache.h"

#include <algorithm>
#include <utility>

namespace platform::map {

TileCache::TileCache(TileUrlTemplate urls, TileFetcher fetch, TileCacheOptions options)
    : urls_(std::move(urls)), fetch_(std::move(fetch)), options_(options) {
  // A capacity of 0 would evict each tile as it is inserted, and 0 fetches in flight would never
  // start one.
  options_.capacity = std::max<std::size_t>(options_.capacity, 1);
  options_.maxInFlight = std::max<std::size_t>(options_.maxInFlight, 1);
}

bool TileCache::FailedRecently(TileId tile) const {
  const auto it = failedAt_.find(tile);
  // A tile that failed at 100 with a retryAfter of 30 is held back until now_ reaches 130.
  return it != failedAt_.end() && now_ < it->second + options_.retryAfter;
}

void TileCache::Request(const std::vector<TileId>& tiles) {
  queue_.clear();
  if (!fetch_) return;
  for (const TileId& tile : tiles) {
    if (index_.contains(tile) || inFlight_.contains(tile) || FailedRecently(tile)) continue;
    // Duplicates are skipped at their first position, which keeps the caller's order of priority.
    if (std::find(queue_.begin(), queue_.end(), tile) != queue_.end()) continue;
    queue_.push_back(tile);
  }
}

void TileCache::Poll(double now) {
  now_ = now;
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    std::optional<Result<TexturePtr>> outcome = it->second();
    if (!outcome) {
      ++it;
      continue;
    }
    // Copied before the erase, which destroys the key along with the map node.
    const TileId tile = it->first;
    it = inFlight_.erase(it);
    // A fetch that ends without an error but with a null texture counts as a failure too.
    if (*outcome && **outcome) {
      failedAt_.erase(tile);
      Insert(tile, std::move(**outcome));
    } else {
      ++failures_;
      lastError_ = outcome->error().empty() ? "tile fetch failed" : outcome->error();
      failedAt_[tile] = now;
    }
  }

  // Forget old failures so a long session does not collect every tile that once failed.
  if (failedAt_.size() > options_.capacity) {
    // Only expired entries go, so recent failures can keep the map above the capacity.
    std::erase_if(failedAt_, [&](const auto& f) { return now_ >= f.second + options_.retryAfter; });
  }

  std::size_t started = 0;
  while (started < queue_.size() && inFlight_.size() < options_.maxInFlight) {
    const TileId tile = queue_[started++];
    if (index_.contains(tile) || inFlight_.contains(tile) || FailedRecently(tile)) continue;
    const std::optional<std::string> url = urls_.Expand(tile);
    if (!url) continue;  // a tile outside the world: nothing to fetch
    TileFetchPoll poll = fetch_(*url);
    ++fetchesStarted_;
    if (!poll) {
      ++failures_;
      lastError_ = "tile fetch could not start: " + *url;
      failedAt_[tile] = now;
      continue;
    }
    inFlight_.emplace(tile, std::move(poll));
  }
  // Entries that were skipped or failed to start leave the queue as well; those beyond the
  // in-flight limit wait for the next Poll().
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(started));
}

TexturePtr TileCache::Get(TileId tile) {
  const auto it = index_.find(tile);
  if (it == index_.end()) return nullptr;
  // splice relinks the node without invalidating iterators, so index_ needs no update.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->texture;
}

void TileCache::Insert(TileId tile, TexturePtr texture) {
  if (const auto it = index_.find(tile); it != index_.end()) {
    it->second->texture = std::move(texture);
    lru_.splice(lru_.begin(), lru_, it->second);
    return;
  }
  lru_.push_front({tile, std::move(texture)});
  index_.emplace(tile, lru_.begin());
  // The new entry is at the front and the capacity is at least 1, so it is never the one evicted.
  // The index entry goes first because its key is read from the node.
  while (lru_.size() > options_.capacity) {
    index_.erase(lru_.back().id);
    lru_.pop_back();
  }
}

}  // namespace platform::map
