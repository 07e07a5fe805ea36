#include "cmd/waymark-basemap/Water.h"

#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "server/geo/BaseMapFile.h"

namespace basemap {
namespace {

using server::BaseMapFile;

constexpr int kBins = BaseMapFile::kBinColumns * BaseMapFile::kBinRows;
constexpr std::uint16_t kEdge = BaseMapFile::kBinSteps;

// The bands of zooms each drawn from their own copy of the data, simplified to a third of a
// pixel at the band's last zoom: a world tile need not walk twelve million points. From zoom
// 9 on it is the whole data set (simplifying it for zoom 11 or 12 drops only 5-10 % of the
// points, the shoreline's points lie some 100 m apart).
struct Band {
  std::uint8_t firstZoom, lastZoom;
};
constexpr std::array<Band, 4> kBands = {{{0, 2}, {3, 5}, {6, 8}, {9, 16}}};
constexpr double kTolerancePixels = 0.35;
constexpr int kGroundingLine = 6;

class NcFile {
 public:
  explicit NcFile(const std::filesystem::path& path) : path_(path.string()) {
    if (nc_open(path_.c_str(), NC_NOWRITE, &id_) != NC_NOERR) id_ = -1;
  }
  ~NcFile() {
    if (id_ >= 0) nc_close(id_);
  }
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;
  bool Ok() const { return id_ >= 0; }

  // A whole one-dimensional variable, converted to T by the library.
  template <typename T>
  bool Read(const char* name, std::vector<T>& out, std::string& error) const {
    int var = -1;
    int dims = 0;
    int dim = -1;
    std::size_t length = 0;
    if (nc_inq_varid(id_, name, &var) != NC_NOERR || nc_inq_varndims(id_, var, &dims) != NC_NOERR || dims != 1 ||
        nc_inq_vardimid(id_, var, &dim) != NC_NOERR || nc_inq_dimlen(id_, dim, &length) != NC_NOERR) {
      error = path_ + " has no one-dimensional variable " + name;
      return false;
    }
    out.resize(length);
    int status = NC_NOERR;
    if constexpr (std::is_same_v<T, short>) {
      status = nc_get_var_short(id_, var, out.data());
    } else {
      static_assert(std::is_same_v<T, int>);
      status = nc_get_var_int(id_, var, out.data());
    }
    if (status != NC_NOERR) {
      error = path_ + ": cannot read " + name + ": " + nc_strerror(status);
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  int id_ = -1;
};

struct World {
  double x, y;
};

double WorldX(double longitude) { return (longitude + 180.0) / 360.0 * BaseMapFile::kWorldUnits; }
double WorldY(double latitude) {
  constexpr double kPi = 3.14159265358979323846;
  const double phi = std::clamp(latitude, -BaseMapFile::kMaxLatitude, BaseMapFile::kMaxLatitude) * kPi / 180.0;
  return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * BaseMapFile::kWorldUnits;
}

// One bin's frame: its corner in degrees and its projected box.
struct BinFrame {
  double west, south;
  BaseMapFile::BinBox box;
  bool Visible() const { return box.maxY - box.minY >= 16; }  // not squashed beyond the map's poles
  World ToWorld(BinPoint p) const { return {WorldX(west + p.x / 65535.0), WorldY(south + p.y / 65535.0)}; }
  BinPoint Quantize(const World& w) const {
    auto step = [](double value, double lo, double hi) {
      return static_cast<std::uint16_t>(std::clamp(std::lround((value - lo) / (hi - lo) * kEdge), 0L, long{kEdge}));
    };
    return {step(w.x, box.minX, box.maxX), step(w.y, box.minY, box.maxY)};
  }
};

BinFrame FrameOf(int bin) {
  const int column = bin % BaseMapFile::kBinColumns;
  const int row = bin / BaseMapFile::kBinColumns;
  return {static_cast<double>(column < 180 ? column : column - 360), 89.0 - row, BaseMapFile::BoxOf(bin)};
}

double DistanceSquared(const World& p, const World& a, const World& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a.x + t * dx - p.x;
  const double ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

// Douglas-Peucker with both ends kept, so that the pieces of a line in neighbouring bins
// still meet and a ring still closes.
std::vector<World> Simplify(const std::vector<World>& in, double tolerance) {
  if (in.size() <= 2) return in;
  std::vector<char> keep(in.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, in.size() - 1}};
  while (!spans.empty()) {
    const auto [a, b] = spans.back();
    spans.pop_back();
    double farthest = -1;
    std::size_t at = a;
    for (std::size_t i = a + 1; i < b; ++i) {
      const double d = DistanceSquared(in[i], in[a], in[b]);
      if (d > farthest) {
        farthest = d;
        at = i;
      }
    }
    if (farthest > tolerance * tolerance) {
      keep[at] = 1;
      spans.emplace_back(a, at);
      spans.emplace_back(at, b);
    }
  }
  std::vector<World> out;
  for (std::size_t i = 0; i < in.size(); ++i)
    if (keep[i] != 0) out.push_back(in[i]);
  return out;
}

double Units(double pixels, int zoom) { return pixels * std::ldexp(1.0, 24 - zoom); }

// Appends the points, quantized, dropping repeats; the number appended.
std::uint32_t Append(const BinFrame& frame, const std::vector<World>& path, std::vector<BinPoint>& points) {
  std::uint32_t added = 0;
  for (const World& w : path) {
    const BinPoint q = frame.Quantize(w);
    if (added > 0 && q.x == points.back().x && q.y == points.back().y) continue;
    points.push_back(q);
    ++added;
  }
  return added;
}

// Where a point on the bin's edge lies on the way round it, counter-clockwise from the
// south-west corner: 0..1 along the south edge, 1..2 the east, 2..3 the north, 3..4 the west.
// A point off the edge is taken to the nearest edge.
double AroundEdge(BinPoint p) {
  const std::array<int, 4> gaps = {p.y, kEdge - p.x, kEdge - p.y, p.x};
  const auto side = std::min_element(gaps.begin(), gaps.end()) - gaps.begin();
  const double along[4] = {p.x / 65535.0, p.y / 65535.0, (kEdge - p.x) / 65535.0, (kEdge - p.y) / 65535.0};
  return std::fmod(static_cast<double>(side) + along[side], 4.0);
}

constexpr std::array<BinPoint, 4> kCorners = {{{0, 0}, {kEdge, 0}, {kEdge, kEdge}, {0, kEdge}}};

// One bin's shoreline pieces. Each open piece runs from edge to edge; it is closed along the
// edge the way that does not pass a chosen corner, and closed pieces stay as they are. The
// number of those rings around a point then differs from the number of shorelines between
// the point and that corner by an even number, so filling the rings even-odd, with the
// whole bin added when the corner is land (odd level: land, lake, island in a lake, ...),
// paints exactly the land. The pieces' direction and levels do not matter.
struct Piece {
  std::vector<BinPoint> points;
};

void AddShoreBin(int bin, const std::vector<Piece>& pieces, int cornerLevels, std::vector<WaterLevel>& levels) {
  const BinFrame frame = FrameOf(bin);
  if (!frame.Visible()) return;
  auto isCorner = [](BinPoint p, int k) { return p.x == kCorners[k].x && p.y == kCorners[k].y; };
  int reference = 0;
  for (int k = 0; k < 4; ++k) {
    bool touched = false;
    for (const Piece& piece : pieces)
      touched = touched || isCorner(piece.points.front(), k) || isCorner(piece.points.back(), k);
    if (!touched) {
      reference = k;
      break;
    }
  }
  // The levels of the corners from the south-west one counter-clockwise, three bits each.
  const int level = (cornerLevels >> (9 - 3 * reference)) & 7;

  for (const Piece& piece : pieces) {
    std::vector<World> coast;
    coast.reserve(piece.points.size());
    for (BinPoint p : piece.points) coast.push_back(frame.ToWorld(p));
    const BinPoint start = piece.points.front();
    const BinPoint end = piece.points.back();
    std::vector<World> closing;
    if (start.x != end.x || start.y != end.y) {
      auto relative = [&](double t) { return std::fmod(t - reference + 4.0, 4.0); };
      const double from = relative(AroundEdge(end));
      const double to = relative(AroundEdge(start));
      for (int step = 1; step <= 3; ++step) {
        const int k = from < to ? (reference + step) % 4 : (reference + 4 - step) % 4;
        const double t = relative(k);
        if (t > std::min(from, to) && t < std::max(from, to)) closing.push_back(frame.ToWorld(kCorners[k]));
      }
    }
    double minX = coast[0].x, maxX = minX, minY = coast[0].y, maxY = minY;
    for (const World& w : coast) {
      minX = std::min(minX, w.x);
      maxX = std::max(maxX, w.x);
      minY = std::min(minY, w.y);
      maxY = std::max(maxY, w.y);
    }
    for (std::size_t i = 0; i < kBands.size(); ++i) {
      // An island or a lake smaller than a pixel at the band's last zoom is left out.
      if (closing.empty() && start.x == end.x && start.y == end.y &&
          std::max(maxX - minX, maxY - minY) < Units(1.0, kBands[i].lastZoom))
        continue;
      WaterLevel& out = levels[i];
      Part part{static_cast<std::uint32_t>(bin), static_cast<std::uint32_t>(out.points.size()), 0, 0};
      part.extra = Append(frame, Simplify(coast, Units(kTolerancePixels, kBands[i].lastZoom)), out.points);
      part.count = part.extra + Append(frame, closing, out.points);
      if (part.count >= 3) {
        out.rings.push_back(part);
      } else {
        out.points.resize(part.first);
      }
    }
  }
  if (level % 2 == 1) {
    for (WaterLevel& out : levels) {
      const auto first = static_cast<std::uint32_t>(out.points.size());
      out.points.insert(out.points.end(), kCorners.begin(), kCorners.end());
      out.rings.push_back({static_cast<std::uint32_t>(bin), first, 4, 0});
    }
  }
}

void AddLineBin(int bin, const std::vector<Piece>& pieces, const std::vector<int>& kinds,
                std::vector<WaterLevel>& levels) {
  const BinFrame frame = FrameOf(bin);
  if (!frame.Visible()) return;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const int kind = kinds[p];
    if (kind < 0 || kind >= BaseMapFile::kLineKinds || pieces[p].points.size() < 2) continue;
    std::vector<World> line;
    for (BinPoint q : pieces[p].points) line.push_back(frame.ToWorld(q));
    for (std::size_t i = 0; i < kBands.size(); ++i) {
      if (BaseMapFile::kLineFirstZoom[kind] > kBands[i].lastZoom) continue;
      WaterLevel& out = levels[i];
      Part part{static_cast<std::uint32_t>(bin), static_cast<std::uint32_t>(out.points.size()), 0,
                static_cast<std::uint32_t>(kind)};
      part.count = Append(frame, Simplify(line, Units(kTolerancePixels, kBands[i].lastZoom)), out.points);
      if (part.count >= 2) {
        out.lines.push_back(part);
      } else {
        out.points.resize(part.first);
      }
    }
  }
}

bool InRegion(int bin, const Region& region) {
  const BinFrame frame = FrameOf(bin);
  return frame.west >= region.west && frame.west < region.east && frame.south >= region.south &&
         frame.south < region.north;
}

struct BinnedFile {
  std::vector<int> firstSegment;
  std::vector<short> segments;
  std::vector<int> firstPoint;
  std::vector<short> x, y;
  // The points of segment s, given how many it has.
  bool Points(std::size_t s, std::size_t count, Piece& piece) const {
    if (s >= firstPoint.size() || firstPoint[s] < 0) return false;
    const auto first = static_cast<std::size_t>(firstPoint[s]);
    if (count < 2 || first + count > x.size()) return false;
    piece.points.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      piece.points[i] = {static_cast<std::uint16_t>(x[first + i]), static_cast<std::uint16_t>(y[first + i])};
    return true;
  }
};

bool ReadBinned(const NcFile& file, BinnedFile& binned, std::string& error) {
  return file.Read("Id_of_first_segment_in_a_bin", binned.firstSegment, error) &&
         file.Read("N_segments_in_a_bin", binned.segments, error) &&
         file.Read("Id_of_first_point_in_a_segment", binned.firstPoint, error) &&
         file.Read("Relative_longitude_from_SW_corner_of_bin", binned.x, error) &&
         file.Read("Relative_latitude_from_SW_corner_of_bin", binned.y, error);
}

// A binned file of lines (rivers, borders), each segment with its point count and level.
struct LineFile {
  BinnedFile binned;
  std::vector<short> points, levels;
  bool Fits() const {
    return binned.firstSegment.size() == kBins && binned.segments.size() == kBins &&
           points.size() == binned.firstPoint.size() && levels.size() == points.size();
  }
  // Bin `bin`'s segments, each with the kind `kindOf` gives its level (negative: left out).
  template <typename KindOf>
  void Collect(int bin, std::vector<Piece>& pieces, std::vector<int>& kinds, KindOf kindOf) const {
    const auto first = static_cast<std::size_t>(binned.firstSegment[bin]);
    const auto count = static_cast<std::uint16_t>(binned.segments[bin]);
    for (std::size_t s = first; s < first + count && s < points.size(); ++s) {
      const int kind = kindOf(levels[s]);
      Piece piece;
      if (kind < 0 || !binned.Points(s, static_cast<std::uint16_t>(points[s]), piece)) continue;
      pieces.push_back(std::move(piece));
      kinds.push_back(kind);
    }
  }
};

bool ReadLines(const NcFile& file, LineFile& lines, std::string& error) {
  return ReadBinned(file, lines.binned, error) && file.Read("N_points_for_a_segment", lines.points, error) &&
         file.Read("Hierarchial_level_of_a_segment", lines.levels, error);
}

}  // namespace

bool ReadWater(const std::filesystem::path& folder, const Region& region, std::vector<WaterLevel>& levels,
               std::string& error) {
  levels.assign(kBands.size(), {});
  for (std::size_t i = 0; i < kBands.size(); ++i) levels[i].firstZoom = kBands[i].firstZoom;

  const NcFile shore(folder / "binned_GSHHS_f.nc");
  const NcFile rivers(folder / "binned_river_f.nc");
  const NcFile borders(folder / "binned_border_f.nc");
  if (!shore.Ok() || !rivers.Ok() || !borders.Ok()) {
    error = "cannot open GSHHG's full-resolution files in " + folder.string() + " (package gmt-gshhg-full)";
    return false;
  }
  BinnedFile coast;
  std::vector<short> cornerLevels;
  std::vector<int> info;
  if (!ReadBinned(shore, coast, error) || !shore.Read("Embedded_node_levels_in_a_bin", cornerLevels, error) ||
      !shore.Read("Embedded_npts_levels_exit_entry_for_a_segment", info, error))
    return false;
  LineFile river;
  LineFile border;
  if (!ReadLines(rivers, river, error) || !ReadLines(borders, border, error)) return false;
  if (coast.firstSegment.size() != kBins || coast.segments.size() != kBins || cornerLevels.size() != kBins ||
      info.size() != coast.firstPoint.size() || !river.Fits() || !border.Fits()) {
    error = "GSHHG's files in " + folder.string() + " are not binned by the degree";
    return false;
  }

  std::vector<Piece> pieces;
  std::vector<int> kinds;
  for (int bin = 0; bin < kBins; ++bin) {
    if (!InRegion(bin, region)) continue;
    pieces.clear();
    const auto first = static_cast<std::size_t>(coast.firstSegment[bin]);
    const auto count = static_cast<std::uint16_t>(coast.segments[bin]);
    for (std::size_t s = first; s < first + count; ++s) {
      // Antarctica comes twice where its ice shelves float: by the ice front (flagged pieces,
      // which the corner levels go with) and by the grounding line (level 6), left out here.
      if (s >= info.size() || ((info[s] >> 6) & 7) == kGroundingLine) continue;
      Piece piece;
      if (coast.Points(s, static_cast<std::size_t>(info[s]) >> 9, piece)) pieces.push_back(std::move(piece));
    }
    AddShoreBin(bin, pieces, cornerLevels[bin], levels);

    pieces.clear();
    kinds.clear();
    river.Collect(bin, pieces, kinds, [](int level) { return level; });
    // Of the borders only those inside countries (level 2): Natural Earth draws the national
    // ones, and the sea's (level 3) would cross the water.
    border.Collect(bin, pieces, kinds, [](int level) { return level == 2 ? BaseMapFile::kInnerBorder : -1; });
    AddLineBin(bin, pieces, kinds, levels);
  }
  return true;
}

}  // namespace basemap
