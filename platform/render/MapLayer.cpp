#include "platform/render/MapLayer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/map/CameraView.h"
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
constexpr Rgba kUserHalo{30, 110, 230, 60};
constexpr Rgba kLabelPlate{255, 255, 255, 190};
constexpr int kMinLabelRoom = 48;  // pixels: a pin at the right edge still shows a name's start
constexpr int kPinRadius = 9;
constexpr int kIconRadius = 14;
constexpr int kUserRadius = 10;
constexpr int kMarkerFontPixels = 16;

map::MapTiles* TilesOf(map::MapComponent& map) {
  for (const auto& c : map.gameObject().components())
    if (auto* tiles = dynamic_cast<map::MapTiles*>(c.get()); tiles && c->IsAlive() && c->enabled()) return tiles;
  return nullptr;
}

// The camera and marker roots the view gives `map`, wherever it names it.
struct MapParts {
  const Camera* camera = nullptr;
  const std::vector<Weak<GameObject>>* markers = nullptr;
};
MapParts PartsOf(const SceneView& view, const map::MapComponent& map) {
  if (view.map.Get() == &map) return {view.mapCamera.Get(), &view.mapMarkers};
  for (const SceneView::ScreenMap& other : view.screenMaps)
    if (other.map.Get() == &map) return {other.camera.Get(), &other.markers};
  return {};
}
}  // namespace

MapLayer::Drawn MapLayer::ViewOf(const SceneView& view, const map::MapComponent& map, int width, int height) {
  const Camera* camera = PartsOf(view, map).camera;
  if (!camera || !camera->gameObject().activeInHierarchy() || width <= 0 || height <= 0)
    return {map.view(), {static_cast<double>(width), static_cast<double>(height)}, 1};
  // The camera sees the screen that touches and gestures count on; the surface is a picture
  // of it, scaled to the surface's height.
  const double scale = static_cast<double>(height) / Input::screenHeight();
  const map::Viewport screen{width / scale, static_cast<double>(Input::screenHeight())};
  return {map::ViewThroughCamera(map, *camera, screen), screen, scale};
}

Vec2 MapLayer::Project(const Drawn& drawn, map::LatLon position) {
  const double zoom = drawn.view.Zoom();
  const map::PixelPoint p = map::LatLonToPixel(position, zoom);
  const map::PixelPoint c = map::LatLonToPixel(drawn.view.Center(), zoom);
  double dx = p.x - c.x;
  // The copy of the point nearest the centre, across the antimeridian.
  const double worldPixels = map::kTileSize * std::exp2(zoom);
  if (dx > worldPixels / 2) dx -= worldPixels;
  if (dx < -worldPixels / 2) dx += worldPixels;
  return {static_cast<float>((drawn.screen.width / 2.0 + dx) * drawn.scale),
          static_cast<float>((drawn.screen.height / 2.0 + (p.y - c.y)) * drawn.scale)};
}

Vec2 MapLayer::Project(const Drawn& drawn, const map::MapComponent& map, Vec3 world) {
  return Project(drawn, map.WorldToGeoPosition(world));
}

void MapLayer::Draw(SDL_Surface* target, const SceneView& view, map::MapComponent& map, TextCache& texts,
                    TextureSurfaces& textures) {
  FillBox(target, {0, 0, target->w, target->h}, kGround);
  if (!map.IsInitialized()) return;
  const Drawn drawn = ViewOf(view, map, target->w, target->h);
  DrawTiles(target, drawn, map, textures);
  // Only this map's markers: the others stand on the ground of another map.
  DrawMarkers(target, map.gameObject(), view, drawn, map, texts, textures);
  if (const auto* roots = PartsOf(view, map).markers) {
    for (const Weak<GameObject>& root : *roots) {
      GameObject* r = root.Get();
      if (r && r != &map.gameObject() && r->activeInHierarchy())
        DrawMarkers(target, *r, view, drawn, map, texts, textures);
    }
  }
  // The user's own position stays visible over any place marker, on every map: it is found
  // by its latitude/longitude on the ground it stands on.
  GameObject* user = view.userMarker.Get();
  const map::MapComponent* userMap = view.userMarkerMap ? view.userMarkerMap.Get() : view.map.Get();
  if (user && user->activeInHierarchy() && userMap && userMap->IsInitialized()) {
    const Vec2 at = Project(drawn, userMap->WorldToGeoPosition(user->transform().position()));
    if (std::isfinite(at.x) && std::isfinite(at.y))
      DrawUser(target, static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
  }
}

void MapLayer::DrawTiles(SDL_Surface* target, const Drawn& drawn, map::MapComponent& map, TextureSurfaces& textures) {
  map::MapTiles* tiles = TilesOf(map);
  const int maxZoom = tiles ? tiles->maxTileZoom : map::kDefaultMaxTileZoom;
  // The same cover the tile fetcher works out for this view, so what is drawn is what is fetched.
  placements_ = map::TilesFor(drawn.view, drawn.screen, maxZoom);
  const double s = drawn.scale;
  for (const map::TilePlacement& p : placements_) {
    const int x0 = static_cast<int>(std::floor(p.left * s)), y0 = static_cast<int>(std::floor(p.top * s));
    const int x1 = static_cast<int>(std::ceil((p.left + p.size) * s));
    const int y1 = static_cast<int>(std::ceil((p.top + p.size) * s));
    SDL_Surface* picture = nullptr;
    SDL_Rect from{};
    for (int up = 0; tiles && tiles->Cache() && !picture && up <= map::kStandInLevels; ++up) {
      // The tile itself, else the part of a tile that holds it.
      const std::optional<map::TileId> a = map::AncestorTile(p.id, up);
      if (!a) break;
      picture = textures.Get(tiles->Get(*a));
      if (!picture) continue;
      const int part = picture->w >> up, rows = picture->h >> up;
      const int mask = (1 << up) - 1;
      from = {(p.id.x & mask) * part, (p.id.y & mask) * rows, std::max(1, part), std::max(1, rows)};
    }
    if (picture) {
      SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
      SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
      SDL_BlitScaled(picture, &from, target, &to);
      SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
    } else {
      // No picture (yet): the tile's edges, so panning and zooming still show.
      OutlineBox(target, {x0, y0, x1 - x0, y1 - y0}, 1, kGrid);
    }
  }
}

void MapLayer::DrawMarkers(SDL_Surface* target, GameObject& o, const SceneView& view, const Drawn& drawn,
                           const map::MapComponent& map, TextCache& texts, TextureSurfaces& textures) {
  if (!o.IsAlive() || !o.activeSelf()) return;
  // An empty tag names no markers: untagged objects carry it.
  if (!view.placeMarkerTag.empty() && o.CompareTag(view.placeMarkerTag)) {
    const Vec2 at = Project(drawn, map, o.transform().position());
    if (std::isfinite(at.x) && std::isfinite(at.y) && at.x > -50 && at.y > -50 && at.x < target->w + 50 &&
        at.y < target->h + 50) {
      DrawPlace(target, o, static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)),
                drawn.view.Zoom() >= kLabelZoom - 1e-9, texts, textures);
    }
  }
  for (Transform* child : o.transform().children())
    DrawMarkers(target, child->gameObject(), view, drawn, map, texts, textures);
}

void MapLayer::DrawPlace(SDL_Surface* target, GameObject& marker, int x, int y, bool labelled, TextCache& texts,
                         TextureSurfaces& textures) {
  // The marker's own picture (a category's icon) when it has one, else a plain pin.
  const auto* sprite = marker.GetComponent<SpriteRenderer>();
  SDL_Surface* picture =
      sprite && sprite->enabled() && sprite->sprite ? textures.Get(sprite->sprite->texture) : nullptr;
  int r = kPinRadius;
  if (picture) {
    r = kIconRadius;
    FillDisc(target, x, y, r + 2, kRing);
    const Rect& from = sprite->sprite->rect;
    SDL_Rect source{0, 0, picture->w, picture->h};
    if (from.width > 0 && from.height > 0) {
      // Sprite rectangles count from the texture's bottom, surfaces from the top.
      source = {static_cast<int>(from.x), static_cast<int>(picture->h - from.y - from.height),
                static_cast<int>(from.width), static_cast<int>(from.height)};
    }
    const int side = static_cast<int>(r * 1.4);
    SDL_Rect to{x - side / 2, y - side / 2, side, side};
    SDL_BlitScaled(picture, &source, target, &to);
  } else {
    FillDisc(target, x, y, r + 2, kRing);
    FillDisc(target, x, y, r, kPin);
  }
  if (!labelled) return;
  for (Transform* child : marker.transform().children()) {
    auto* label = child->gameObject().GetComponent<ui::Text>();
    if (!label || label->text.empty() || !child->gameObject().activeSelf()) continue;
    const PixelRect clip{0, 0, target->w, target->h};
    const int lineHeight = kMarkerFontPixels + 6;
    const int left = x + r + 6;
    // One line, at most what is left to the map's right edge (and never more than half the
    // map): a longer name ends in "…" rather than running off the edge.
    const int room = std::max(kMinLabelRoom, std::min(target->w - 3 - left, target->w / 2));
    TextLayout& name = texts.For(label, label->text, kMarkerFontPixels, room, 1);
    const PixelRect box{left, y - lineHeight / 2, name.width(), lineHeight};
    // A light plate under the name keeps it readable over any tile.
    BlendBox(target, {box.x - 3, box.y, box.width + 6, box.height}, kLabelPlate);
    name.Draw(texts.fonts(), target, kMarkerText, box, TextLayout::Align::Start, clip);
    break;
  }
}

void MapLayer::DrawUser(SDL_Surface* target, int x, int y) {
  // Largest first, since each disc covers the middle of the one before: halo 30, ring 13, dot 10
  // pixels in radius.
  BlendSoftDisc(target, x, y, kUserRadius * 3, kUserHalo);
  FillDisc(target, x, y, kUserRadius + 3, kRing);
  FillDisc(target, x, y, kUserRadius, kUser);
}

}  // namespace platform::render
