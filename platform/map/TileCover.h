#pragma once
// Which tiles a renderer needs to fill a viewport centred on a map view, and where each goes.
#include <optional>
#include <vector>

#include "platform/map/MapView.h"
#include "platform/map/WebMercator.h"

namespace platform::map {

struct Viewport {
  double width = 0.0;  // screen pixels
  double height = 0.0;
};

struct TilePlacement {
  TileId id;          // x wrapped into the world, so copies across the antimeridian share a tile
  double left = 0.0;  // screen pixels from the viewport's top-left corner
  double top = 0.0;
  double size = 0.0;  // edge in screen pixels (256 scaled by the fractional zoom)
};

inline constexpr int kDefaultMaxTileZoom = 19;
inline constexpr double kMaxCoverTiles = 4096.0;  // a viewport needing more gets none

// Tiles at the view's zoom rounded to an integer and limited to maxTileZoom (deeper views
// scale those tiles up), nearest the centre first. Rows beyond the poles are left out; a
// viewport wider than the world repeats columns. An empty, non-finite or absurdly large viewport
// (more than kMaxCoverTiles tiles) gets none.
std::vector<TilePlacement> TilesFor(const MapView& view, Viewport viewport, int maxTileZoom = kDefaultMaxTileZoom);

// How many zoom levels up a tile that is not there (yet) is stood in for by the tile that
// holds it, scaled up: while tiles load, and where a server has no tiles that deep.
inline constexpr int kStandInLevels = 3;

// The tile `levels` zoom levels up that holds `tile` (the tile itself for 0; none above zoom 0).
std::optional<TileId> AncestorTile(TileId tile, int levels);

}  // namespace platform::map
