#include "platform/render/MapLayer.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/map/MapTiles.h"
#include "platform/map/WebMercator.h"
#include "platform/ui/Text.h"

namespace platform::render {

namespace {
constexpr Rgba kGround{226, 230, 218, 255};
constexpr Rgba kGrid{200, 205, 192, 255};
constexpr Rgba kPin{214, 48, 49, 255};
constexpr Rgba kUser{30, 110, 230, 255};
constexpr Rgba kRing{255, 255, 255, 255};
constexpr Rgba kMarkerText{30, 30, 30, 255};
constexpr int kPinRadius = 9;
constexpr int kUserRadius = 10;
constexpr int kMarkerFontPixels = 16;

map::MapTiles* TilesOf(map::MapComponent& map) {
  for (const auto& c : map.gameObject().components())
    if (auto* tiles = dynamic_cast<map::MapTiles*>(c.get()); tiles && c->IsAlive() && c->enabled()) return tiles;
  return nullptr;
}
}  // namespace

Vec2 MapLayer::Project(const map::MapComponent& map, Vec3 world, int width, int height) {
  const map::LatLon geo = map.WorldToGeoPosition(world);
  const double zoom = map.Zoom();
  const map::PixelPoint p = map::LatLonToPixel(geo, zoom);
  const map::PixelPoint c = map::LatLonToPixel(map.CenterLatitudeLongitude(), zoom);
  double dx = p.x - c.x;
  // The copy of the point nearest the centre, across the antimeridian.
  const double worldPixels = map::kTileSize * std::pow(2.0, zoom);
  if (dx > worldPixels / 2) dx -= worldPixels;
  if (dx < -worldPixels / 2) dx += worldPixels;
  return {static_cast<float>(width / 2.0 + dx), static_cast<float>(height / 2.0 + (p.y - c.y))};
}

void MapLayer::Draw(SDL_Surface* target, const SceneView& view, map::MapComponent& map, FontSet& fonts,
                    TextureSurfaces& textures) {
  FillBox(target, {0, 0, target->w, target->h}, kGround);
  if (!map.IsInitialized()) return;
  DrawTiles(target, map, textures);
  // Markers may sit anywhere in the scene (a spawner without a parent places them at the top).
  for (GameObject* root : view.gameObject().engine().RootObjects()) DrawMarkers(target, *root, view, map, fonts);
}

void MapLayer::DrawTiles(SDL_Surface* target, map::MapComponent& map, TextureSurfaces& textures) {
  map::MapTiles* tiles = TilesOf(map);
  const int maxZoom = tiles ? tiles->maxTileZoom : map::kDefaultMaxTileZoom;
  if (placedFor_ != &map || revision_ != map.view().Revision() || width_ != target->w || height_ != target->h ||
      maxTileZoom_ != maxZoom) {
    placedFor_ = &map;
    revision_ = map.view().Revision();
    width_ = target->w;
    height_ = target->h;
    maxTileZoom_ = maxZoom;
    placements_ = map::TilesFor(map.view(), {static_cast<double>(width_), static_cast<double>(height_)}, maxZoom);
  }
  for (const map::TilePlacement& p : placements_) {
    const int x0 = static_cast<int>(std::floor(p.left)), y0 = static_cast<int>(std::floor(p.top));
    const int x1 = static_cast<int>(std::ceil(p.left + p.size)), y1 = static_cast<int>(std::ceil(p.top + p.size));
    SDL_Surface* picture = tiles && tiles->Cache() ? textures.Get(tiles->Get(p.id)) : nullptr;
    if (picture) {
      SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
      SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
      SDL_BlitScaled(picture, nullptr, target, &to);
      SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
    } else {
      // No picture (yet): the tile's edges, so panning and zooming still show.
      OutlineBox(target, {x0, y0, x1 - x0, y1 - y0}, 1, kGrid);
    }
  }
}

void MapLayer::DrawMarkers(SDL_Surface* target, GameObject& o, const SceneView& view, const map::MapComponent& map,
                           FontSet& fonts) {
  if (!o.IsAlive() || !o.activeSelf()) return;
  // An empty tag names no markers: untagged objects carry it.
  const bool place = !view.placeMarkerTag.empty() && o.CompareTag(view.placeMarkerTag);
  const bool user = !place && &o == view.userMarker.Get();
  if (place || user) {
    const Vec2 at = Project(map, o.transform().position(), target->w, target->h);
    if (std::isfinite(at.x) && std::isfinite(at.y) && at.x > -50 && at.y > -50 && at.x < target->w + 50 &&
        at.y < target->h + 50) {
      const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
      const int r = place ? kPinRadius : kUserRadius;
      FillDisc(target, x, y, r + 2, kRing);
      FillDisc(target, x, y, r, place ? kPin : kUser);
      if (place) {
        for (Transform* child : o.transform().children()) {
          auto* label = child->gameObject().GetComponent<ui::Text>();
          if (!label || label->text.empty() || !child->gameObject().activeSelf()) continue;
          const PixelRect clip{0, 0, target->w, target->h};
          const int lineHeight = kMarkerFontPixels + 6;
          fonts.Draw(target, label->text, kMarkerFontPixels, kMarkerText, x + r + 6, y - lineHeight / 2, lineHeight,
                     clip);
          break;
        }
      }
    }
  }
  for (Transform* child : o.transform().children()) DrawMarkers(target, child->gameObject(), view, map, fonts);
}

}  // namespace platform::render
