#pragma once
// Distances on the Earth and the search boxes around a position, for radius queries.
#include <vector>

namespace server {

inline constexpr double kEarthRadiusMetres = 6371008.8;

// Great-circle distance (haversine); accurate to about 0.5 % against the ellipsoid.
double HaversineMetres(double lat1, double lng1, double lat2, double lng2);

struct GeoBox {
  double minLat, maxLat, minLng, maxLng;
};

// Boxes (degrees) that together hold every point within `radiusMetres` of the position:
// one box, two when the circle crosses the antimeridian, the full longitude range near a pole.
std::vector<GeoBox> BoxesAround(double lat, double lng, double radiusMetres);

bool ValidLatitude(double lat);
bool ValidLongitude(double lng);

}  // namespace server
