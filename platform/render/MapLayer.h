#pragma once
// The map screen's background: the tiles of the scene view's map (a plain ground with the
// tile grid where none are cached), the place markers and the user's marker the view names on
// top, each projected through the map into the surface.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/map/MapComponent.h"
#include "platform/map/TileCover.h"
#include "platform/render/FontSet.h"
#include "platform/render/SceneView.h"
#include "platform/render/TextureSurfaces.h"

namespace platform::render {

class MapLayer {
 public:
  void Draw(SDL_Surface* target, const SceneView& view, map::MapComponent& map, FontSet& fonts,
            TextureSurfaces& textures);

  // Where a scene position lies on a surface of that size showing `map`, in pixels from the
  // top left.
  static Vec2 Project(const map::MapComponent& map, Vec3 world, int width, int height);

 private:
  void DrawTiles(SDL_Surface* target, map::MapComponent& map, TextureSurfaces& textures);
  void DrawMarkers(SDL_Surface* target, GameObject& object, const SceneView& view, const map::MapComponent& map,
                   FontSet& fonts);

  std::vector<map::TilePlacement> placements_;
  std::uint64_t revision_ = 0;
  const map::MapComponent* placedFor_ = nullptr;
  int width_ = 0, height_ = 0;
  int maxTileZoom_ = -1;
};

}  // namespace platform::render
