/*
 * Measures distances on a spherical Earth and turns a search circle into latitude and longitude
 * boxes. The boxes are a coarse filter that also takes in points outside the circle, so an exact
 * radius needs the distance checked afterwards. Angles come in and go out in degrees and are
 * radians only inside the formulas.
 */
#include "server/geo/GeoMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace server {
namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
}  // namespace

double HaversineMetres(double lat1, double lng1, double lat2, double lng2) {
  double p1 = lat1 * kDegToRad;
  double p2 = lat2 * kDegToRad;
  double dp = (lat2 - lat1) * kDegToRad;
  double dl = (lng2 - lng1) * kDegToRad;
  double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push the root just above 1 for opposite points, where asin would give NaN. One
  // degree along a meridian comes to about 111,195 m.
  return 2.0 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

std::vector<GeoBox> BoxesAround(double lat, double lng, double radiusMetres) {
  // A small margin keeps points right on the circle inside despite the R*Tree's float32 bounds.
  double angular = radiusMetres / kEarthRadiusMetres * 1.001 + 1e-6;
  double dLat = angular * kRadToDeg;
  double minLat = lat - dLat;
  double maxLat = lat + dLat;
  // Here the circle reaches a pole or spans a quarter of the globe or more, so it may touch all
  // longitudes. Leaving early also keeps the division by cos(lat) below away from the poles.
  if (minLat <= -90.0 || maxLat >= 90.0 || angular >= std::numbers::pi / 2) {
    return {GeoBox{std::max(minLat, -90.0), std::min(maxLat, 90.0), -180.0, 180.0}};
  }
  // Widest longitude span of the circle (at the latitude where it touches its meridians).
  double dLng = std::asin(std::min(1.0, std::sin(angular) / std::cos(lat * kDegToRad))) * kRadToDeg;
  double minLng = lng - dLng;
  double maxLng = lng + dLng;
  // The half width is at most 90 degrees, so a valid position overruns one side at most. Longitude
  // 179.5 with a half width of 1 takes the second branch: 178.5 to 180 and -180 to -179.5.
  if (minLng < -180.0) {
    return {GeoBox{minLat, maxLat, -180.0, maxLng}, GeoBox{minLat, maxLat, minLng + 360.0, 180.0}};
  }
  if (maxLng > 180.0) {
    return {GeoBox{minLat, maxLat, minLng, 180.0}, GeoBox{minLat, maxLat, -180.0, maxLng - 360.0}};
  }
  return {GeoBox{minLat, maxLat, minLng, maxLng}};
}

bool ValidLatitude(double lat) { return std::isfinite(lat) && lat >= -90.0 && lat <= 90.0; }
bool ValidLongitude(double lng) { return std::isfinite(lng) && lng >= -180.0 && lng <= 180.0; }

}  // namespace server
