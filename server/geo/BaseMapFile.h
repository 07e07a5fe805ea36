#pragma once
// The base map file the tile renderer reads: country border lines and country label points
// from Natural Earth, and the sea, lakes, coastlines and rivers from GSHHG, all projected to
// Web Mercator once when the file is made, so that a tile only shifts and scales numbers.
// cmd/waymark-basemap writes it at build time.
//
// Layout (native byte order; the file is built on the machine that reads it):
//   char magic[8] = "WMBASE2\0"
//   uint32 lineCount, labelCount
//   lineCount  x Shape   (open border lines)
//   labelCount x Label
//   uint32 levelCount, then levelCount x Level, coarsest first
//   Shape: uint32 pointCount, uint32 minX, minY, maxX, maxY, then pointCount x (uint32 x, y)
//   Label: uint32 x, y, uint8 minZoom, uint16 nameBytes, name (UTF-8)
//   Level: uint8 firstZoom (drawn from this zoom until the next level's), uint32 ringCount,
//          lineCount, pointCount, byteCount, then ringCount x Part, lineCount x Part, and
//          byteCount bytes of points: each point's x and y as the step from the point before
//          (the first from 0, 0), zigzag-coded in base-128 varints (neighbours lie close, so
//          most steps take a byte)
//   Part:  uint32 bin, first, count, extra; parts are sorted by bin
//
// Water and rivers are cut into one-degree cells ("bins", kBinColumns x kBinRows, row 0 at
// the north pole, column 0 at Greenwich going east). A point is stored as 0..65535 across its
// bin's projected box, so one cell's points cost four bytes each. A ring lies inside one bin:
// its first `extra` points are shoreline, the rest close it along the bin's edges; filled
// even-odd, all rings together are the land, with lakes as holes and islands in them as land.
// A line is a piece of a river or of a border between states; its `extra` is its kind
// (kLineKinds).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace server {

struct BaseMapFile {
  static constexpr char kMagic[8] = {'W', 'M', 'B', 'A', 'S', 'E', '2', '\0'};
  static constexpr const char* kFileName = "basemap.bin";
  // World units across the map: one zoom-z tile is 2^(32 - z) units wide.
  static constexpr double kWorldUnits = 4294967296.0;
  static constexpr double kMaxLatitude = 85.0511287798066;
  static constexpr int kBinColumns = 360;
  static constexpr int kBinRows = 180;
  static constexpr int kBinSteps = 65535;
  // The kinds of lines: the rivers' classes as their source numbers them (0 the banks of
  // wide rivers, 1-4 permanent rivers from the major ones down, 5-7 intermittent ones, 8-10
  // canals), then the borders between a country's states or provinces.
  static constexpr int kRiverClasses = 11;
  static constexpr int kInnerBorder = 11;
  static constexpr int kLineKinds = 12;
  // The zoom from which each kind is drawn: the Nile from a view of the whole country, the
  // small rivers and canals only near the ground.
  static constexpr std::uint8_t kLineFirstZoom[kLineKinds] = {8, 3, 5, 7, 9, 8, 10, 11, 9, 11, 12, 4};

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

  // One coordinate step of the points' stream, written and read back; reading fails when
  // `data` ends inside the number.
  static void PutStep(std::string& out, int step) {
    auto zigzag = static_cast<std::uint32_t>(step < 0 ? -2 * step - 1 : 2 * step);
    while (zigzag >= 0x80) {
      out.push_back(static_cast<char>((zigzag & 0x7F) | 0x80));
      zigzag >>= 7;
    }
    out.push_back(static_cast<char>(zigzag));
  }
  static bool GetStep(const unsigned char*& data, const unsigned char* end, int& step) {
    std::uint32_t zigzag = 0;
    for (int shift = 0; shift < 21; shift += 7) {
      if (data == end) return false;
      const unsigned char byte = *data++;
      zigzag |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        step = (zigzag & 1) != 0 ? -static_cast<int>(zigzag >> 1) - 1 : static_cast<int>(zigzag >> 1);
        return true;
      }
    }
    return false;
  }

  // A bin's box in world units (y down: minY is its northern edge).
  struct BinBox {
    std::uint32_t minX, minY, maxX, maxY;
  };
  static BinBox BoxOf(int bin) {
    const int column = bin % kBinColumns;
    const int row = bin / kBinColumns;
    const double west = column < 180 ? column : column - 360;
    return {ProjectX(west), ProjectY(90.0 - row), ProjectX(west + 1), ProjectY(89.0 - row)};
  }
};

}  // namespace server
