#pragma once
// Draws one 256-pixel Web Mercator map tile with Cairo: the sea and lakes, land, coastlines,
// rivers, borders of countries and of their states, country and town names, and the server's own places as dots with
// their names. The base map and the town names are read once and then shared read-only by
// every request thread.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/engine/Result.h"
#include "server/geo/BaseMapFile.h"

namespace server {

// A tile address that has been checked: 0 <= z <= kMaxZoom, 0 <= x, y < 2^z.
struct TileKey {
  int z = 0;
  int x = 0;
  int y = 0;
  bool operator==(const TileKey&) const = default;
};

struct TileBounds {
  double north, south, west, east;  // degrees
};

class TileRenderer {
 public:
  static constexpr int kTileSize = 256;
  // Changed whenever tiles come out differently from the same files, so that the tiles kept
  // on disk are drawn anew.
  static constexpr std::uint64_t kLook = 1;
  static constexpr int kMaxZoom = 16;
  // From this zoom the server's places are drawn as dots, from kPlaceNameZoom as pins with
  // their names, from kPlaceKindZoom with their kind under the name; from kPlaceLabelZoom on
  // the gazetteer's places are named (the denser ones at higher zooms).
  static constexpr int kPlaceDotZoom = 12;
  static constexpr int kPlaceNameZoom = 14;
  static constexpr int kPlaceKindZoom = 15;
  static constexpr int kPlaceLabelZoom = 5;
  // The colours a tile is painted with, 0xRRGGBB.
  static constexpr std::uint32_t kWaterColour = 0xAAD3DF;
  static constexpr std::uint32_t kLandColour = 0xF2EFE9;
  static constexpr std::uint32_t kBorderColour = 0xA08FB8;
  static constexpr std::uint32_t kInnerBorderColour = 0xC8BED6;
  static constexpr std::uint32_t kCoastColour = 0x86B3C6;
  static constexpr std::uint32_t kPlaceDotColour = 0xD9534F;
  static constexpr std::uint32_t kPlaceNameColour = 0x7A2622;

  struct Dot {
    double latitude = 0, longitude = 0;
    std::string name;
    std::string kind;  // its category's name, or empty
  };

  // True for an address inside the map's pyramid.
  static bool Valid(int z, int x, int y);
  static TileBounds Bounds(const TileKey& key);

  // Reads the base map file (server/geo/BaseMapFile.h) and the gazetteer index's places; a
  // missing or unreadable file is an error for the base map, a missing index only leaves the
  // tiles without place names.
  platform::Result<void> Load(const std::string& baseMapPath, const std::string& gazetteerPath);

  // The PNG bytes of the tile with the given dots (places on or near Bounds(key): a name may
  // reach over from a place on the next tile).
  std::string Render(const TileKey& key, const std::vector<Dot>& dots) const;

 private:
  struct Shape {
    std::uint32_t minX, minY, maxX, maxY;
    std::size_t first, count;  // into points_
  };
  struct Label {
    std::uint32_t x, y;
    std::uint8_t minZoom, maxZoom;
    std::string name;
  };
  struct Point {
    std::uint32_t x, y;
  };
  // Water and rivers, in the one-degree bins of BaseMapFile.h.
  struct BinPoint {
    std::uint16_t x, y;
  };
  struct Part {
    std::uint32_t bin, first, count, extra;
  };
  struct WaterLevel {
    int firstZoom = 0;
    std::vector<Part> rings, lines;
    std::vector<BinPoint> points;
    // Where each bin's parts begin in rings and lines; one more entry than there are bins.
    std::vector<std::uint32_t> ringStart, lineStart;
  };

  platform::Result<void> ReadBaseMap(const std::string& path);
  bool ReadWater(std::ifstream& in);
  void ReadPlaces(const std::string& gazetteerPath);
  void IndexLabels();

  std::vector<Point> points_;
  std::vector<Shape> lines_;
  std::vector<WaterLevel> water_;  // coarsest first
  // The bins' boxes in world units, and the rows' northern edges (one more: the last row's
  // southern edge), to find the bins under a tile without trigonometry.
  std::vector<BaseMapFile::BinBox> binBoxes_;
  std::vector<std::uint32_t> rowTops_;
  std::vector<Label> labels_;
  // labels_ by the zoom-kLabelGridZoom cell their anchor falls in.
  std::vector<std::vector<std::uint32_t>> labelCells_;
};

}  // namespace server
