#pragma once
// Keeps the tiles of a map view fetched and cached for whoever draws it: each frame it works
// out which tiles cover the screen as the map's camera sees it (around the map's own centre
// at its own zoom when it has none), asks the tile cache for them and lets the cache collect
// finished fetches. No URL template means no tiles.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"
#include "platform/map/TileCache.h"
#include "platform/map/TileCover.h"

namespace platform::map {

class MapTiles : public Component {
 public:
  // Scene values. An empty template (or one that fails the check) fetches nothing.
  std::string urlTemplate;
  int maxTileZoom = kDefaultMaxTileZoom;
  TileCacheOptions cacheOptions;
  // Where fetched tiles are kept between runs (see TileDiskFolder); empty: memory only.
  std::string diskCacheFolder;
  // How tiles are fetched; unset: through the web layer.
  TileFetcher fetch;
  // The map drawn; unset: the map on the same object, taken at start.
  Weak<MapComponent> _map;
  // The camera that looks at the map, whose view is drawn; unset: the map's own view.
  Weak<Camera> camera;

  // Where each tile of the current view goes on the screen, nearest the centre first.
  const std::vector<TilePlacement>& Placements() const { return placements_; }
  // The cached picture of a tile, or null while it is not there (yet).
  TexturePtr Get(TileId tile);
  // The cache behind the current template, or null when there is none.
  const TileCache* Cache() const { return cache_.get(); }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Rebuild();

  std::unique_ptr<TileCache> cache_;
  std::string builtFor_;
  bool built_ = false;
  std::vector<TilePlacement> placements_;
  std::vector<TileId> wanted_;
  std::vector<TileId> request_;
  std::uint64_t revision_ = 0;
  Viewport viewport_;
  bool throughCamera_ = false;
};

}  // namespace platform::map
