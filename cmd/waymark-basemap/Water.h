#pragma once
// The sea, lakes, rivers and inner borders of the base map, from GSHHG's binned files (the
// shorelines with their lakes, the WDBII rivers and borders) read with libnetcdf, cut into the base map's one-degree
// bins and simplified once for each band of zooms. The layout written is server/geo/BaseMapFile.h.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace basemap {

struct BinPoint {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// A ring or a line inside one bin; see BaseMapFile.h for `extra`.
struct Part {
  std::uint32_t bin = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t extra = 0;
};

struct WaterLevel {
  std::uint8_t firstZoom = 0;
  std::vector<Part> rings;
  std::vector<Part> lines;
  std::vector<BinPoint> points;
};

// Only the bins whose south-west corner lies inside the box are read (all by default).
struct Region {
  double west = -180, south = -90, east = 180, north = 90;
};

// Reads binned_GSHHS_f.nc, binned_river_f.nc and binned_border_f.nc from `folder`. False with `error` set when a
// file is missing or not in the expected layout.
bool ReadWater(const std::filesystem::path& folder, const Region& region, std::vector<WaterLevel>& levels,
               std::string& error);

}  // namespace basemap
