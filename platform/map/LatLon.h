#pragma once
// A geographic position in degrees (WGS 84), latitude first, and a position in the scene.
namespace platform::map {

struct LatLon {
  double latitude = 0.0;
  double longitude = 0.0;
  friend bool operator==(const LatLon&, const LatLon&) = default;
};

// Scene coordinates of a map point: x east, z north, y the terrain height (0 on a flat map).
struct WorldPosition {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

}  // namespace platform::map
