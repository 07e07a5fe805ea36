/*
 * Lays a grid of square tiles over the viewport, measured in world pixels at the view's own
 * fractional zoom, and turns each grid cell into a tile id with a screen position. The finished
 * list is sorted by distance from the viewport's middle. AncestorTile works apart from that, on
 * tile numbers alone, and neither function keeps state between calls.
 */
#include "platform/map/TileCover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::map {

std::vector<TilePlacement> TilesFor(const MapView& view, Viewport viewport, int maxTileZoom) {
  std::vector<TilePlacement> tiles;
  if (!std::isfinite(viewport.width) || !std::isfinite(viewport.height) || viewport.width <= 0.0 ||
      viewport.height <= 0.0) {
    return tiles;
  }
  const int z = std::clamp(static_cast<int>(std::lround(view.Zoom())), 0, std::clamp(maxTileZoom, 0, kMaxTileZoom));
  const std::int64_t n = TilesPerEdge(z);
  // The scale makes up for the rounded or limited zoom: view zoom 3.4 gives z 3 and tiles of about
  // 338 pixels, and zoom 21 limited to 19 gives 1024.
  const double size = kTileSize * std::exp2(view.Zoom() - z);
  const PixelPoint centre = LatLonToPixel(view.Center(), view.Zoom());
  // Refuse absurd viewports before any cast to an integer could overflow.
  if ((viewport.width / size + 2.0) * (viewport.height / size + 2.0) > kMaxCoverTiles) {
    return tiles;
  }
  const double left = centre.x - viewport.width / 2.0;
  const double top = centre.y - viewport.height / 2.0;

  // A tile that only touches the viewport's edge is not needed.
  const auto firstCol = static_cast<std::int64_t>(std::floor(left / size));
  // With a size of 256 and a right edge at exactly 512, ceil gives 2 and the last column is 1.
  const auto lastCol = static_cast<std::int64_t>(std::ceil((left + viewport.width) / size)) - 1;
  const auto firstRow = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(top / size)));
  const auto lastRow =
      std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::ceil((top + viewport.height) / size)) - 1);
  if (lastCol < firstCol || lastRow < firstRow) return tiles;

  tiles.reserve(static_cast<std::size_t>((lastCol - firstCol + 1) * (lastRow - firstRow + 1)));
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    for (std::int64_t col = firstCol; col <= lastCol; ++col) {
      // The % operator keeps the sign, so n is added before the second one: column -1 with n = 4
      // becomes 3. The placement below uses the unwrapped column, which keeps repeated copies of a
      // tile side by side.
      const std::int64_t x = ((col % n) + n) % n;
      tiles.push_back({TileId{z, static_cast<int>(x), static_cast<int>(row)}, static_cast<double>(col) * size - left,
                       static_cast<double>(row) * size - top, size});
    }
  }
  const double cx = viewport.width / 2.0;
  const double cy = viewport.height / 2.0;
  const auto distance = [&](const TilePlacement& t) {
    const double dx = t.left + t.size / 2.0 - cx;
    const double dy = t.top + t.size / 2.0 - cy;
    return dx * dx + dy * dy;
  };
  // Equal distances are common on a symmetric grid; a stable sort keeps those tiles in row order.
  // Squared distances order the same as real ones.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [&](const TilePlacement& a, const TilePlacement& b) { return distance(a) < distance(b); });
  return tiles;
}

std::optional<TileId> AncestorTile(TileId tile, int levels) {
  if (levels < 0 || levels > tile.z || tile.x < 0 || tile.y < 0) return std::nullopt;
  // Each level up halves both numbers, rounding down: x 13, y 6 at zoom 5 lies in x 3, y 1 at zoom
  // 3.
  return TileId{tile.z - levels, tile.x >> levels, tile.y >> levels};
}

}  // namespace platform::map
