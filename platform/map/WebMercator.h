#pragma once
// Web Mercator (EPSG:3857) as free functions: degrees <-> projected meters <-> global pixels
// and XYZ tile numbers at a zoom, 256-pixel tiles, tile y growing southwards.
//
// Input rules, the same for every function here:
//  - latitude is clamped to +-kMaxLatitude (the projection's square world ends there);
//  - longitude is wrapped into [-180, 180), so 180 and -180 are the same meridian;
//  - a coordinate that is not finite (NaN or +-infinity) is no position: every result
//    computed from it is NaN, and the tile lookups return no tile. Nothing is undefined.
#include <cstdint>
#include <optional>

#include "platform/map/LatLon.h"

namespace platform::map {

inline constexpr double kEarthRadius = 6378137.0;               // meters, spherical
inline constexpr double kMaxLatitude = 85.051128779806592;      // atan(sinh(pi))
inline constexpr double kHalfWorldMeters = 20037508.342789244;  // pi * kEarthRadius
inline constexpr double kTileSize = 256.0;                      // pixels
inline constexpr int kMaxTileZoom = 30;                         // 2^30 tiles fit an int; deeper zooms are refused

struct MercatorMeters {
  double x = 0.0;  // east of the prime meridian
  double y = 0.0;  // north of the equator
};

// Global pixel coordinates at a zoom: (0, 0) is the north-west corner of the world and the
// world is kTileSize * 2^zoom pixels wide; y grows southwards.
struct PixelPoint {
  double x = 0.0;
  double y = 0.0;
};

struct TileId {
  int z = 0;
  int x = 0;
  int y = 0;
  friend bool operator==(const TileId&, const TileId&) = default;
};

double ClampLatitude(double latitude);
double WrapLongitude(double longitude);
bool IsFinite(LatLon position);

MercatorMeters LatLonToMeters(LatLon position);
// Meters outside the square world are clamped to it in y and wrapped in x.
LatLon MetersToLatLon(MercatorMeters meters);

// Meters covered by one tile edge at a (fractional) zoom.
double TileSpanMeters(double zoom);
PixelPoint LatLonToPixel(LatLon position, double zoom);
LatLon PixelToLatLon(PixelPoint pixel, double zoom);

// The tile holding the position at an integer zoom in [0, kMaxTileZoom]. A position on the
// clamped southern edge belongs to the last row.
std::optional<TileId> LatLonToTile(LatLon position, int zoom);
// North-west corner of a tile; x is wrapped into the world, y must lie in [0, 2^z].
std::optional<LatLon> TileToLatLon(TileId tile);
// Number of tiles along one edge at zoom z (z in [0, kMaxTileZoom]).
std::int64_t TilesPerEdge(int zoom);

}  // namespace platform::map
