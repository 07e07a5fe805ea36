#include "platform/map/MapTiles.h"

#include <algorithm>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/map/CameraView.h"
#include "platform/map/WebTileFetcher.h"

namespace platform::map {

void MapTiles::Start() {
  if (!_map) _map = GetComponent<MapComponent>();
}

TexturePtr MapTiles::Get(TileId tile) { return cache_ ? cache_->Get(tile) : nullptr; }

void MapTiles::Rebuild() {
  built_ = true;
  builtFor_ = urlTemplate;
  cache_.reset();
  placements_.clear();
  wanted_.clear();
  revision_ = 0;
  if (urlTemplate.empty()) return;
  Result<TileUrlTemplate> urls = TileUrlTemplate::Parse(urlTemplate);
  if (!urls) {
    Debug::LogError("MapTiles: the tile URL template '" + urlTemplate + "' cannot be used");
    return;
  }
  TileFetcher fetcher = fetch ? fetch : WebTileFetcher(diskCacheFolder);
  cache_ = std::make_unique<TileCache>(std::move(*urls), std::move(fetcher), cacheOptions);
}

void MapTiles::Update() {
  if (!built_ || urlTemplate != builtFor_) Rebuild();
  MapComponent* map = _map.Get();
  if (!cache_ || !map || !map->IsInitialized()) return;
  const Viewport viewport{static_cast<double>(Input::screenWidth()), static_cast<double>(Input::screenHeight())};
  const Camera* eye = camera.Get();
  if (eye && !eye->gameObject().activeInHierarchy()) eye = nullptr;
  if (eye) {
    // A camera moves without the map knowing, so its cover is worked out every frame.
    placements_ = TilesFor(ViewThroughCamera(*map, *eye, viewport), viewport, maxTileZoom);
    wanted_.clear();
    for (const TilePlacement& p : placements_) wanted_.push_back(p.id);
    throughCamera_ = true;
  } else if (throughCamera_ || map->view().Revision() != revision_ || viewport.width != viewport_.width ||
             viewport.height != viewport_.height) {
    // The cover only changes with the view or the screen; the request is made every frame so
    // that tiles dropped from the cache or failed a while ago are fetched again.
    throughCamera_ = false;
    revision_ = map->view().Revision();
    viewport_ = viewport;
    placements_ = TilesFor(map->view(), viewport, maxTileZoom);
    wanted_.clear();
    for (const TilePlacement& p : placements_) wanted_.push_back(p.id);
  }
  // After the tiles of the view, the few that hold them, which stand in while those load and
  // where the server has none that deep.
  request_ = wanted_;
  for (int up = 1; up <= kStandInLevels; ++up) {
    for (const TileId& t : wanted_) {
      const std::optional<TileId> a = AncestorTile(t, up);
      if (a && std::find(request_.begin(), request_.end(), *a) == request_.end()) request_.push_back(*a);
    }
  }
  cache_->Request(request_);
  cache_->Poll(gameObject().engine().clock().RealtimeSinceStartup());
}

}  // namespace platform::map
