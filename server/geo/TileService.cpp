/*
 * Answers a tile request from memory, then from disk, then by drawing, and pairs each outcome with
 * an HTTP status. The places shown are fetched first, because their fingerprint is part of the key
 * that both caches and the table of running drawings use. The first request to miss in memory
 * becomes the drawer and registers a shared future; requests that come meanwhile wait on it. The
 * mutex is not held while a tile is read from disk or drawn. Loading the renderer also sets the
 * disk folder's name, so it comes before any disk access.
 */
#include "server/geo/TileService.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/engine/NumberText.h"

namespace server {
namespace {

// The whole text has to be a number of at most six characters: "12" gives 12, "12a" and "1234567"
// give nullopt. A minus sign passes, so the range is left to TileRenderer::Valid.
std::optional<int> SmallNumber(const std::string& text) {
  int value = -1;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.size() > 6 || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Which places a tile shows, to a micro-degree, with their names and kinds: 0 for none.
// FNV-1a over all of it.
std::uint64_t Fingerprint(const std::vector<TileRenderer::Dot>& dots) {
  if (dots.empty()) return 0;
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  auto mix = [&hash](double degrees) {
    // Rounding makes 12.3456781 and 12.3456784 both 12345678, so differences below a micro-degree
    // keep the cached tile.
    auto micro = static_cast<std::uint64_t>(std::llround(degrees * 1e6));
    for (int i = 0; i < 8; ++i, micro >>= 8) {
      hash ^= micro & 0xFF;
      hash *= 0x100000001B3ULL;
    }
  };
  // The hash depends on the order of the dots, so a tile is found again only if the source lists
  // the same places in the same order.
  for (const TileRenderer::Dot& dot : dots) {
    mix(dot.latitude);
    mix(dot.longitude);
    for (const std::string* text : {&dot.name, &dot.kind}) {
      for (const char c : *text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
      }
      hash ^= 0xFF;  // the end of the text: "ab" then "c" is not "a" then "bc"
      hash *= 0x100000001B3ULL;
    }
  }
  // 0 is reserved for a tile without dots, so a hash that comes out as 0 is moved to 1.
  return hash == 0 ? 1 : hash;
}

// Names the files a tile is drawn from, and the way it is drawn: their sizes and times of
// change with the renderer's look, hashed.
std::string MapStamp(const std::string& baseMap, const std::string& gazetteer) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  auto mix = [&hash](std::uint64_t value) {
    for (int i = 0; i < 8; ++i, value >>= 8) {
      hash ^= value & 0xFF;
      hash *= 0x100000001B3ULL;
    }
  };
  mix(TileRenderer::kLook);
  for (const std::string& file : {baseMap, gazetteer}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A file that cannot be examined counts as 0, so a missing gazetteer still gives a stamp.
    mix(error ? 0 : size);
    const auto changed = std::filesystem::last_write_time(file, error);
    mix(error ? 0 : static_cast<std::uint64_t>(changed.time_since_epoch().count()));
  }
  // The shift leaves 48 bits, as many as twelve hex digits hold.
  return "map-" + platform::HexText(hash >> 16, 12);
}

}  // namespace

TileService::TileService(Options options) : options_(std::move(options)) {
  if (!options_.cacheDir.empty()) disk_ = std::make_unique<TileDiskCache>(options_.cacheDir, options_.diskBytes);
}

std::uint64_t TileService::Id(const TileKey& key) {
  // x and y get 20 bits each; at zoom 16 they stay below 65536, so the three numbers cannot
  // overlap.
  return (static_cast<std::uint64_t>(key.z) << 40) | (static_cast<std::uint64_t>(key.x) << 20) |
         static_cast<std::uint64_t>(key.y);
}

std::string TileService::RelativePath(const TileKey& key, std::uint64_t places) const {
  // In a folder for the files and the look the tile was drawn with (set when they are loaded).
  std::string path =
      mapStamp_ + "/" + platform::IntText(key.z) + "/" + platform::IntText(key.x) + "/" + platform::IntText(key.y);
  // Tile 12/5/7 is "12/5/7.png" without dots and "12/5/7-42.png" with fingerprint 42, so both can
  // lie side by side.
  if (places != 0) path += "-" + platform::IntText(static_cast<long long>(places));
  return path + ".png";
}

std::string TileService::CachePath(const TileKey& key, std::uint64_t places) const {
  return options_.cacheDir + "/" + RelativePath(key, places);
}

platform::Result<const TileRenderer*> TileService::Renderer() {
  // Concurrent first requests wait here until the load is over, and its result, failure included,
  // is kept for the life of the service. The members are filled only on success and not changed
  // afterwards, which is why they are read without the mutex.
  std::call_once(loadOnce_, [this] {
    auto renderer = std::make_unique<TileRenderer>();
    loaded_ = renderer->Load(options_.baseMapPath, options_.gazetteerPath);
    if (loaded_) {
      renderer_ = std::move(renderer);
      mapStamp_ = MapStamp(options_.baseMapPath, options_.gazetteerPath);
    }
  });
  if (!loaded_) return platform::Failure(loaded_.error());
  return renderer_.get();
}

TileService::Reply TileService::Get(const std::string& z, const std::string& x, const std::string& y,
                                    const DrawPermit& mayDraw) {
  const auto zoom = SmallNumber(z);
  const auto column = SmallNumber(x);
  const auto row = SmallNumber(y);
  if (!zoom || !column || !row || !TileRenderer::Valid(*zoom, *column, *row)) {
    return {404, nullptr, "No such tile"};
  }
  return Get(TileKey{*zoom, *column, *row}, mayDraw);
}

TileService::Reply TileService::Get(const TileKey& key, const DrawPermit& mayDraw) {
  if (!TileRenderer::Valid(key.z, key.x, key.y)) return {404, nullptr, "No such tile"};
  std::vector<TileRenderer::Dot> dots;
  // Below the dot zoom the list stays empty and the fingerprint is 0, so such a tile has a single
  // cache entry.
  if (key.z >= TileRenderer::kPlaceDotZoom && options_.dots) dots = options_.dots(TileRenderer::Bounds(key));
  const CacheId id{Id(key), Fingerprint(dots)};
  if (Png png = FromMemory(id)) return {200, png, {}};

  const platform::Result<const TileRenderer*> loaded = Renderer();
  if (!loaded) return {503, nullptr, "The base map is not installed: " + loaded.error()};
  const TileRenderer* renderer = *loaded;

  std::shared_future<Png> pending;
  std::promise<Png> mine;
  bool drawer = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Looks again under the lock, since another request may have finished this tile after
    // FromMemory missed it.
    if (auto it = byId_.find(id); it != byId_.end()) return {200, it->second->second, {}};
    if (auto it = drawing_.find(id); it != drawing_.end()) {
      pending = it->second;
    } else {
      pending = mine.get_future().share();
      drawing_.emplace(id, pending);
      drawer = true;
    }
  }
  if (drawer) {
    Png png;
    try {
      png = Produce(key, id.places, dots, *renderer, mayDraw);
    } catch (...) {
      // The waiters get the same failure; the next request tries again.
      std::lock_guard<std::mutex> lock(mutex_);
      drawing_.erase(id);
      // Hands the exception to the waiters, whose pending.get() throws it again.
      mine.set_exception(std::current_exception());
      throw;
    }
    // Remembered before the entry in drawing_ goes: in the other order, a request arriving in
    // between would find neither and draw the tile again. Remember locks the mutex itself, so it
    // has to be called outside the lock.
    if (png) Remember(id, png);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      drawing_.erase(id);
    }
    mine.set_value(png);
    if (!png) return {429, nullptr, "Too many new tiles from your address, please wait a moment"};
    return {200, png, {}};
  }
  // Null: the drawer was refused its drawing; this request may ask again.
  if (Png png = pending.get()) return {200, png, {}};
  return {503, nullptr, "The tile is not drawn yet, please try again"};
}

TileService::Png TileService::Produce(const TileKey& key, std::uint64_t places,
                                      const std::vector<TileRenderer::Dot>& dots, const TileRenderer& renderer,
                                      const DrawPermit& mayDraw) {
  const bool stored = disk_ != nullptr && key.z <= options_.storedZoom;
  if (stored) {
    // Read before the permit is asked, so a tile found on disk does not count as a new drawing.
    if (auto bytes = disk_->Read(RelativePath(key, places)))
      return std::make_shared<const std::string>(std::move(*bytes));
  }
  if (mayDraw && !mayDraw()) return nullptr;
  auto png = std::make_shared<const std::string>(renderer.Render(key, dots));
  if (stored) disk_->Write(RelativePath(key, places), *png);
  return png;
}

TileService::Png TileService::FromMemory(const CacheId& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = byId_.find(id);
  if (it == byId_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so the one held in byId_ stays good.
  recent_.splice(recent_.begin(), recent_, it->second);
  return it->second->second;
}

void TileService::Remember(const CacheId& id, const Png& png) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second node for the same id would lose its index entry while its bytes still counted, and a
  // tile larger than the whole budget would push out everything else.
  if (byId_.count(id) != 0 || png->size() > options_.memoryBytes) return;
  recent_.emplace_front(id, png);
  byId_[id] = recent_.begin();
  memoryUsed_ += png->size();
  // Drops the least recently used tiles: with a limit of 100, 90 in use and 30 added, it goes on
  // until at most 100 remain. The index entry goes first because its key is read from the node.
  while (memoryUsed_ > options_.memoryBytes && !recent_.empty()) {
    memoryUsed_ -= recent_.back().second->size();
    byId_.erase(recent_.back().first);
    recent_.pop_back();
  }
}

}  // namespace server
