#pragma once
// The map screen's background: the tiles of the scene view's map (a plain ground with the
// tile grid where none are cached), the place markers the view names on top (a pin, or the
// marker's own picture in a ring when it has a sprite, and its name from kLabelZoom on), and
// the user's marker over everything, each projected through the map into the surface.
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

  // From this zoom on, place markers carry their names; below it they would cover each other.
  static constexpr double kLabelZoom = 14;

 private:
  void DrawTiles(SDL_Surface* target, map::MapComponent& map, TextureSurfaces& textures);
  // Draws the place markers under `object` and remembers where the user's marker is.
  void DrawMarkers(SDL_Surface* target, GameObject& object, const SceneView& view, const map::MapComponent& map,
                   FontSet& fonts, TextureSurfaces& textures);
  void DrawPlace(SDL_Surface* target, GameObject& marker, int x, int y, bool labelled, FontSet& fonts,
                 TextureSurfaces& textures);
  static void DrawUser(SDL_Surface* target, int x, int y);

  std::vector<map::TilePlacement> placements_;
  std::uint64_t revision_ = 0;
  const map::MapComponent* placedFor_ = nullptr;
  int width_ = 0, height_ = 0;
  int maxTileZoom_ = -1;
  GameObject* user_ = nullptr;  // found during this frame's walk, drawn after it
};

}  // namespace platform::render
