/*
 * Converts between degrees, projected meters, global pixels and tile numbers by chaining a few
 * functions. A position becomes meters, then a fraction of the world, then pixels, and a division
 * by the tile size gives its tile; the way back runs through meters too. Clamping and wrapping
 * happen in the meter step, so the pixel and tile functions inherit them. Bad coordinates travel
 * along as NaN, which is why the tile lookup tests its input before casting to an integer.
 */
#include "platform/map/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace platform::map {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

bool ZoomInRange(int zoom) { return zoom >= 0 && zoom <= kMaxTileZoom; }

}  // namespace

double ClampLatitude(double latitude) {
  // Without this test an infinite latitude would clamp to the map's edge and pass for a position.
  if (!std::isfinite(latitude)) return kNaN;
  return std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
}

double WrapLongitude(double longitude) {
  if (!std::isfinite(longitude)) return kNaN;
  if (longitude >= -180.0 && longitude < 180.0) return longitude;  // the usual case, exact
  // 190 gives fmod(370, 360) = 10 and so -170; -190 gives -10, is lifted to 350 and becomes 170.
  double wrapped = std::fmod(longitude + 180.0, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  wrapped -= 180.0;
  // fmod can land on exactly 180 after rounding of a value just below -180.
  return wrapped >= 180.0 ? -180.0 : wrapped;
}

bool IsFinite(LatLon position) { return std::isfinite(position.latitude) && std::isfinite(position.longitude); }

MercatorMeters LatLonToMeters(LatLon position) {
  if (!IsFinite(position)) return {kNaN, kNaN};
  // Clamped before projecting, because the logarithm below grows without bound towards 90 degrees.
  const double lat = ClampLatitude(position.latitude) * kDegToRad;
  const double lon = WrapLongitude(position.longitude);
  // ln(tan(pi/4 + lat/2)): one tan and one log, cheaper than asinh(tan(lat)); the absolute
  // error near the equator stays far below a millimetre.
  return {lon * kDegToRad * kEarthRadius, std::log(std::tan(std::numbers::pi / 4.0 + lat / 2.0)) * kEarthRadius};
}

LatLon MetersToLatLon(MercatorMeters meters) {
  if (!std::isfinite(meters.x) || !std::isfinite(meters.y)) return {kNaN, kNaN};
  const double y = std::clamp(meters.y, -kHalfWorldMeters, kHalfWorldMeters);
  const double latitude = std::atan(std::sinh(y / kEarthRadius)) * kRadToDeg;
  return {ClampLatitude(latitude), WrapLongitude(meters.x / kEarthRadius * kRadToDeg)};
}

double TileSpanMeters(double zoom) {
  if (!std::isfinite(zoom)) return kNaN;
  // Zoom 0 gives the whole world, about 40,075 km, and each further zoom level halves it.
  return 2.0 * kHalfWorldMeters / std::exp2(zoom);
}

PixelPoint LatLonToPixel(LatLon position, double zoom) {
  if (!std::isfinite(zoom)) return {kNaN, kNaN};
  const MercatorMeters m = LatLonToMeters(position);
  const double worldPixels = kTileSize * std::exp2(zoom);
  // Fractions of the world first: with powers of two only, tile edges stay exact.
  const double u = m.x / (2.0 * kHalfWorldMeters) + 0.5;
  // The sign flips because meters grow northwards and pixels southwards. Latitude and longitude 0
  // at zoom 1 give u = v = 0.5 and so pixel (256, 256).
  const double v = 0.5 - m.y / (2.0 * kHalfWorldMeters);
  return {u * worldPixels, v * worldPixels};
}

LatLon PixelToLatLon(PixelPoint pixel, double zoom) {
  if (!std::isfinite(zoom)) return {kNaN, kNaN};
  const double worldPixels = kTileSize * std::exp2(zoom);
  const double u = pixel.x / worldPixels - 0.5;
  const double v = 0.5 - pixel.y / worldPixels;
  return MetersToLatLon({u * 2.0 * kHalfWorldMeters, v * 2.0 * kHalfWorldMeters});
}

// The result is 0 for a zoom out of range, so a caller must check the zoom before using it as a
// divisor.
std::int64_t TilesPerEdge(int zoom) { return ZoomInRange(zoom) ? (std::int64_t{1} << zoom) : 0; }

std::optional<TileId> LatLonToTile(LatLon position, int zoom) {
  if (!ZoomInRange(zoom) || !IsFinite(position)) return std::nullopt;
  const PixelPoint p = LatLonToPixel(position, zoom);
  const std::int64_t n = TilesPerEdge(zoom);
  const auto index = [n](double pixel) {
    const auto i = static_cast<std::int64_t>(std::floor(pixel / kTileSize));
    // The clamped southern edge lies one past the last row: at zoom 1 it is pixel 512, index 2,
    // which is brought back to 1.
    return static_cast<int>(std::clamp<std::int64_t>(i, 0, n - 1));
  };
  return TileId{zoom, index(p.x), index(p.y)};
}

std::optional<LatLon> TileToLatLon(TileId tile) {
  if (!ZoomInRange(tile.z)) return std::nullopt;
  const std::int64_t n = TilesPerEdge(tile.z);
  // Row n is accepted although no tile has it, so asking for y + 1 gives a tile's southern edge
  // even in the last row.
  if (tile.y < 0 || tile.y > n) return std::nullopt;
  const std::int64_t x = ((tile.x % n) + n) % n;
  const double zoom = tile.z;
  return PixelToLatLon({static_cast<double>(x) * kTileSize, static_cast<double>(tile.y) * kTileSize}, zoom);
}

}  // namespace platform::map
