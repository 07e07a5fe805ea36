#pragma once
// The base map file the tile renderer reads: land rings, country border lines and country
// label points, already projected to Web Mercator world units (0 .. 2^32 across, y down), so
// a tile only shifts and scales integers. cmd/waymark-basemap writes it at build time.
//
// Layout (native byte order; the file is built on the machine that reads it):
//   char magic[8] = "WMBASE1\0"
//   uint32 ringCount, lineCount, labelCount
//   ringCount  x Shape   (closed land rings, outer and hole alike: filled even-odd)
//   lineCount  x Shape   (open border lines)
//   labelCount x Label
//   Shape: uint32 pointCount, uint32 minX, minY, maxX, maxY, then pointCount x (uint32 x, y)
//   Label: uint32 x, y, uint8 minZoom, uint16 nameBytes, name (UTF-8)
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace server {

struct BaseMapFile {
  static constexpr char kMagic[8] = {'W', 'M', 'B', 'A', 'S', 'E', '1', '\0'};
  static constexpr const char* kFileName = "basemap.bin";
  // World units across the map: one zoom-z tile is 2^(32 - z) units wide.
  static constexpr double kWorldUnits = 4294967296.0;
  static constexpr double kMaxLatitude = 85.0511287798066;

  // Longitude and latitude in degrees to world units, clamped to the square map.
  static std::uint32_t ProjectX(double longitude) {
    const double t = (std::clamp(longitude, -180.0, 180.0) + 180.0) / 360.0;
    return static_cast<std::uint32_t>(std::clamp(t * kWorldUnits, 0.0, kWorldUnits - 1));
  }
  static std::uint32_t ProjectY(double latitude) {
    constexpr double kPi = 3.14159265358979323846;
    const double phi = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180.0;
    const double t = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0;
    return static_cast<std::uint32_t>(std::clamp(t * kWorldUnits, 0.0, kWorldUnits - 1));
  }
};

}  // namespace server
