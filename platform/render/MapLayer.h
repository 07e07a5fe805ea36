#pragma once
// The map screen's background: the tiles of a map as its camera sees it (a plain ground with
// the tile grid where none are cached), the map's own place markers on top (a pin, or the
// marker's own picture in a ring when it has a sprite, and its name from kLabelZoom on), and
// the user's marker over everything, each where its latitude/longitude lies in that view, so
// that all of them move together when the camera does.
#include <SDL.h>

#include <vector>

#include "platform/map/MapComponent.h"
#include "platform/map/TileCover.h"
#include "platform/render/SceneView.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextureSurfaces.h"

namespace platform::render {

class MapLayer {
 public:
  // How a map is drawn on a surface: the flat view its camera sees on the screen (Input's
  // screen size; the surface's own size for a map without a camera), and the surface pixels
  // per screen pixel, so that a surface of another size is a scaled picture of the screen.
  struct Drawn {
    map::MapView view;
    map::Viewport screen;
    double scale = 1;
  };
  static Drawn ViewOf(const SceneView& view, const map::MapComponent& map, int width, int height);
  // Where a latitude/longitude, or a position on `map`'s ground, lies on the surface, in
  // pixels from its top left.
  static Vec2 Project(const Drawn& drawn, map::LatLon position);
  static Vec2 Project(const Drawn& drawn, const map::MapComponent& map, Vec3 world);

  void Draw(SDL_Surface* target, const SceneView& view, map::MapComponent& map, TextCache& texts,
            TextureSurfaces& textures);

  // From this zoom on, place markers carry their names; below it they would cover each other.
  static constexpr double kLabelZoom = 14;

 private:
  void DrawTiles(SDL_Surface* target, const Drawn& drawn, map::MapComponent& map, TextureSurfaces& textures);
  // Draws the place markers under `object`.
  void DrawMarkers(SDL_Surface* target, GameObject& object, const SceneView& view, const Drawn& drawn,
                   const map::MapComponent& map, TextCache& texts, TextureSurfaces& textures);
  void DrawPlace(SDL_Surface* target, GameObject& marker, int x, int y, bool labelled, TextCache& texts,
                 TextureSurfaces& textures);
  static void DrawUser(SDL_Surface* target, int x, int y);

  std::vector<map::TilePlacement> placements_;
};

}  // namespace platform::render
