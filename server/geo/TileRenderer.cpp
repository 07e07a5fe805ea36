#include "server/geo/TileRenderer.h"

#include <cairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "server/geo/BaseMapFile.h"

namespace server {
namespace {

// Labels are looked up by the zoom-6 tile their anchor lies in.
constexpr int kLabelGridZoom = 6;
constexpr int kLabelGridSide = 1 << kLabelGridZoom;
// Names may run over a tile's edge: each tile draws the labels anchored this far around it,
// so the neighbours draw the same text and it joins up.
constexpr double kLabelMargin = 128;
// Place names are thinned to one per cell of this many pixels at each zoom.
constexpr int kLabelCellShift = 7;
// From here every place is named; country names give way to them after kCountryLastZoom.
constexpr int kAllPlacesZoom = 14;
constexpr std::uint8_t kCountryLastZoom = 8;

struct Pixel {
  double x, y;
};

// Coastlines are drawn from the zoom where a country's coast has room for a line of its own.
constexpr int kCoastZoom = 4;
// From here a river's bends are rounded.
constexpr int kRoundRiverZoom = 11;

// A river's width in pixels: it grows with the zoom, a major river near twice as fast as a
// stream, and never thins below half a pixel.
double RiverWidth(int kind, int zoom) {
  constexpr std::array<double, TileRenderer::kMaxZoom + 1> kMajor = {0.8, 0.8, 0.8, 1.1, 1.3, 1.5, 1.7, 2.0, 2.4,
                                                                     2.8, 3.4, 4.2, 5.2, 7.0, 10,  15,  22};
  constexpr std::array<double, 11> kShare = {0.4, 1.0, 0.8, 0.6, 0.45, 0.5, 0.4, 0.3, 0.6, 0.45, 0.3};
  return std::max(0.5, kMajor[static_cast<std::size_t>(std::clamp(zoom, 0, TileRenderer::kMaxZoom))] *
                           kShare[static_cast<std::size_t>(kind)]);
}

void SetColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Where world units land on one tile: pixel = (unit - origin) * scale.
struct TileFrame {
  double originX, originY, scale;
  Pixel At(std::uint32_t x, std::uint32_t y) const { return {(x - originX) * scale, (y - originY) * scale}; }
  // True when a box of world units comes within `margin` pixels of the tile.
  bool Touches(std::uint32_t minX, std::uint32_t minY, std::uint32_t maxX, std::uint32_t maxY, double margin) const {
    const Pixel lo = At(minX, minY);
    const Pixel hi = At(maxX, maxY);
    const double size = TileRenderer::kTileSize;
    return hi.x >= -margin && lo.x <= size + margin && hi.y >= -margin && lo.y <= size + margin;
  }
};

TileFrame FrameOf(const TileKey& key) {
  const double unitsPerTile = std::ldexp(1.0, 32 - key.z);
  return {key.x * unitsPerTile, key.y * unitsPerTile, TileRenderer::kTileSize / unitsPerTile};
}

// Sutherland-Hodgman against one side of the box; `inside` and `cut` are that side's test and
// crossing point. Clipping keeps Cairo's fixed-point coordinates in range at high zooms and
// spares it the points far off the tile.
template <typename Inside, typename Cut>
void ClipSide(const std::vector<Pixel>& in, std::vector<Pixel>& out, Inside inside, Cut cut) {
  out.clear();
  if (in.empty()) return;
  Pixel prev = in.back();
  bool prevIn = inside(prev);
  for (const Pixel& p : in) {
    const bool pIn = inside(p);
    if (pIn != prevIn) out.push_back(cut(prev, p));
    if (pIn) out.push_back(p);
    prev = p;
    prevIn = pIn;
  }
}

void ClipRing(std::vector<Pixel>& ring, std::vector<Pixel>& scratch, double lo, double hi) {
  auto cutX = [](double edge) {
    return [edge](const Pixel& a, const Pixel& b) {
      const double t = (edge - a.x) / (b.x - a.x);
      return Pixel{edge, a.y + t * (b.y - a.y)};
    };
  };
  auto cutY = [](double edge) {
    return [edge](const Pixel& a, const Pixel& b) {
      const double t = (edge - a.y) / (b.y - a.y);
      return Pixel{a.x + t * (b.x - a.x), edge};
    };
  };
  ClipSide(
      ring, scratch, [lo](const Pixel& p) { return p.x >= lo; }, cutX(lo));
  ClipSide(
      scratch, ring, [hi](const Pixel& p) { return p.x <= hi; }, cutX(hi));
  ClipSide(
      ring, scratch, [lo](const Pixel& p) { return p.y >= lo; }, cutY(lo));
  ClipSide(
      scratch, ring, [hi](const Pixel& p) { return p.y <= hi; }, cutY(hi));
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

template <typename T>
bool Read(std::ifstream& in, T& value) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

struct Box {
  double x0, y0, x1, y1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Draws a name centred on `at` with a light halo, unless it would cover one of `taken`.
void DrawLabel(cairo_t* cr, const Pixel& at, const std::string& name, double size, bool bold, std::uint32_t colour,
               std::vector<Box>& taken) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, name.c_str(), &extents);
  const Box box{at.x - extents.width / 2 - 2, at.y - extents.height / 2 - 2, at.x + extents.width / 2 + 2,
                at.y + extents.height / 2 + 2};
  for (const Box& other : taken)
    if (box.Overlaps(other)) return;
  taken.push_back(box);
  cairo_move_to(cr, at.x - extents.width / 2 - extents.x_bearing, at.y - extents.height / 2 - extents.y_bearing);
  cairo_text_path(cr, name.c_str());
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  SetColour(cr, colour);
  cairo_fill(cr);
}

// A curated place's name on a light plate centred under `at`, with its kind in a second,
// smaller line when given: its box, and drawn when `draw` is set.
Box NamePlate(cairo_t* cr, const Pixel& at, const std::string& name, const std::string& kind, bool draw) {
  constexpr double kPadX = 5, kPadY = 3, kRadius = 4, kPi = 3.14159265358979323846;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 11.5);
  cairo_text_extents_t nameExtents;
  cairo_text_extents(cr, name.c_str(), &nameExtents);
  cairo_font_extents_t nameFont;
  cairo_font_extents(cr, &nameFont);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  cairo_text_extents_t kindExtents{};
  cairo_font_extents_t kindFont{};
  if (!kind.empty()) {
    cairo_text_extents(cr, kind.c_str(), &kindExtents);
    cairo_font_extents(cr, &kindFont);
  }
  const double w = std::max(nameExtents.x_advance, kindExtents.x_advance) + 2 * kPadX;
  const double nameHeight = nameFont.ascent + nameFont.descent;
  const double h = nameHeight + (kind.empty() ? 0 : kindFont.ascent + kindFont.descent) + 2 * kPadY;
  const Box box{at.x - w / 2, at.y, at.x + w / 2, at.y + h};
  if (!draw) return box;
  cairo_new_sub_path(cr);
  cairo_arc(cr, box.x1 - kRadius, box.y0 + kRadius, kRadius, -kPi / 2, 0);
  cairo_arc(cr, box.x1 - kRadius, box.y1 - kRadius, kRadius, 0, kPi / 2);
  cairo_arc(cr, box.x0 + kRadius, box.y1 - kRadius, kRadius, kPi / 2, kPi);
  cairo_arc(cr, box.x0 + kRadius, box.y0 + kRadius, kRadius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.88);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0.48, 0.15, 0.13, 0.45);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (!kind.empty()) {
    cairo_move_to(cr, at.x - kindExtents.x_advance / 2, box.y0 + kPadY + nameHeight + kindFont.ascent);
    SetColour(cr, 0x6E6259);
    cairo_show_text(cr, kind.c_str());
  }
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 11.5);
  cairo_move_to(cr, at.x - nameExtents.x_advance / 2, box.y0 + kPadY + nameFont.ascent);
  SetColour(cr, TileRenderer::kPlaceNameColour);
  cairo_show_text(cr, name.c_str());
  return box;
}

// A map pin standing on `tip`: a round head, shaded from the light above, with a white eye,
// and its shadow on the ground.
void DrawPin(cairo_t* cr, const Pixel& tip) {
  constexpr double kRadius = 7.5, kHeight = 18, kPi = 3.14159265358979323846;
  // Where the sides leave the head: tangents from the tip.
  static const double kSide = std::acos(kRadius / kHeight);
  const double cx = tip.x;
  const double cy = tip.y - kHeight;
  cairo_save(cr);
  cairo_translate(cr, tip.x + 1.5, tip.y);
  cairo_scale(cr, 1, 0.4);
  cairo_arc(cr, 0, 0, 5.5, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.28);
  cairo_fill(cr);

  cairo_move_to(cr, tip.x, tip.y);
  cairo_arc(cr, cx, cy, kRadius, kPi / 2 + kSide, kPi / 2 - kSide + 2 * kPi);
  cairo_close_path(cr);
  cairo_pattern_t* shade = cairo_pattern_create_linear(cx, cy - kRadius, cx, tip.y);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.93, 0.45, 0.41);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.66, 0.21, 0.19);
  cairo_set_source(cr, shade);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(shade);
  cairo_set_source_rgba(cr, 0.45, 0.12, 0.11, 0.9);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, 3, 0, 2 * kPi);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

}  // namespace

bool TileRenderer::Valid(int z, int x, int y) {
  if (z < 0 || z > kMaxZoom) return false;
  const int side = 1 << z;
  return x >= 0 && x < side && y >= 0 && y < side;
}

TileBounds TileRenderer::Bounds(const TileKey& key) {
  constexpr double kPi = 3.14159265358979323846;
  const double side = std::ldexp(1.0, key.z);
  auto latitude = [&](double y) { return std::atan(std::sinh(kPi * (1 - 2 * y / side))) * 180 / kPi; };
  return {latitude(key.y), latitude(key.y + 1), key.x / side * 360 - 180, (key.x + 1) / side * 360 - 180};
}

platform::Result<void> TileRenderer::Load(const std::string& baseMapPath, const std::string& gazetteerPath) {
  if (auto read = ReadBaseMap(baseMapPath); !read) return read;
  ReadPlaces(gazetteerPath);
  IndexLabels();
  return {};
}

platform::Result<void> TileRenderer::ReadBaseMap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, sizeof BaseMapFile::kMagic> magic{};
  std::uint32_t lineCount = 0, labelCount = 0;
  if (!in || !in.read(magic.data(), magic.size()) ||
      std::memcmp(magic.data(), BaseMapFile::kMagic, magic.size()) != 0 || !Read(in, lineCount) ||
      !Read(in, labelCount)) {
    return platform::Failure("cannot read the base map " + path + " (not one this server draws: rebuild it)");
  }
  auto readShapes = [&](std::uint32_t count, std::vector<Shape>& shapes) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t n = 0;
      Shape shape{};
      if (!Read(in, n) || !Read(in, shape.minX) || !Read(in, shape.minY) || !Read(in, shape.maxX) ||
          !Read(in, shape.maxY) || n > (1U << 24))
        return false;
      shape.first = points_.size();
      shape.count = n;
      points_.resize(points_.size() + n);
      if (!in.read(reinterpret_cast<char*>(points_.data() + shape.first), static_cast<std::streamsize>(n) * 8))
        return false;
      shapes.push_back(shape);
    }
    return true;
  };
  bool ok = readShapes(lineCount, lines_);
  for (std::uint32_t i = 0; ok && i < labelCount; ++i) {
    Label label{};
    std::uint16_t bytes = 0;
    ok = Read(in, label.x) && Read(in, label.y) && Read(in, label.minZoom) && Read(in, bytes);
    label.name.resize(bytes);
    ok = ok && in.read(label.name.data(), bytes);
    label.maxZoom = kCountryLastZoom;
    if (ok) labels_.push_back(std::move(label));
  }
  ok = ok && ReadWater(in);
  if (!ok) return platform::Failure("the base map " + path + " is cut short");
  return {};
}

bool TileRenderer::ReadWater(std::ifstream& in) {
  constexpr std::uint32_t kBins = BaseMapFile::kBinColumns * BaseMapFile::kBinRows;
  binBoxes_.resize(kBins);
  for (std::uint32_t bin = 0; bin < kBins; ++bin) binBoxes_[bin] = BaseMapFile::BoxOf(static_cast<int>(bin));
  rowTops_.clear();
  for (int row = 0; row <= BaseMapFile::kBinRows; ++row) rowTops_.push_back(BaseMapFile::ProjectY(90.0 - row));

  std::uint32_t levels = 0;
  if (!Read(in, levels) || levels > 32) return false;
  water_.resize(levels);
  for (WaterLevel& level : water_) {
    std::uint8_t firstZoom = 0;
    std::uint32_t rings = 0, lines = 0, points = 0, bytes = 0;
    if (!Read(in, firstZoom) || !Read(in, rings) || !Read(in, lines) || !Read(in, points) || !Read(in, bytes) ||
        points > (1U << 28) || bytes > (1U << 30) || rings > points || lines > points)
      return false;
    level.firstZoom = firstZoom;
    level.rings.resize(rings);
    level.lines.resize(lines);
    if (!in.read(reinterpret_cast<char*>(level.rings.data()), static_cast<std::streamsize>(rings * sizeof(Part))) ||
        !in.read(reinterpret_cast<char*>(level.lines.data()), static_cast<std::streamsize>(lines * sizeof(Part))))
      return false;
    std::vector<unsigned char> steps(bytes);
    if (!in.read(reinterpret_cast<char*>(steps.data()), bytes)) return false;
    level.points.resize(points);
    const unsigned char* at = steps.data();
    const unsigned char* end = at + steps.size();
    int x = 0, y = 0;
    for (BinPoint& p : level.points) {
      int dx = 0, dy = 0;
      if (!BaseMapFile::GetStep(at, end, dx) || !BaseMapFile::GetStep(at, end, dy)) return false;
      x += dx;
      y += dy;
      if (x < 0 || x > BaseMapFile::kBinSteps || y < 0 || y > BaseMapFile::kBinSteps) return false;
      p = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
    }
    // Every part inside the points and in its bin's order, so a tile can take a bin's parts
    // as one run.
    auto index = [&](const std::vector<Part>& parts, std::vector<std::uint32_t>& start) {
      start.assign(kBins + 1, 0);
      std::uint32_t previous = 0;
      for (const Part& part : parts) {
        if (part.bin >= kBins || part.bin < previous || part.first > points || part.count > points - part.first ||
            part.count < 2)
          return false;
        previous = part.bin;
        ++start[part.bin + 1];
      }
      for (std::uint32_t bin = 0; bin < kBins; ++bin) start[bin + 1] += start[bin];
      return true;
    };
    if (!index(level.rings, level.ringStart) || !index(level.lines, level.lineStart)) return false;
    for (const Part& ring : level.rings)
      if (ring.extra > ring.count) return false;
    for (const Part& line : level.lines)
      if (line.extra >= static_cast<std::uint32_t>(BaseMapFile::kLineKinds)) return false;
  }
  return !water_.empty() && water_.front().firstZoom == 0;
}

// The gazetteer carries no populations. A town with many neighbours in the gazetteer stands
// for a big one (a city's districts and suburbs are places of their own), so the places are
// ranked by how many others share their zoom-11 cell and thinned in that order: at each zoom
// a place is named when no better-ranked place named by then holds its cell.
void TileRenderer::ReadPlaces(const std::string& gazetteerPath) {
  sqlite3* db = nullptr;
  if (gazetteerPath.empty() ||
      sqlite3_open_v2(gazetteerPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  std::vector<Label> places;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, lat, lon FROM place ORDER BY id", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (text == nullptr || *text == '\0') continue;
      places.push_back({BaseMapFile::ProjectX(sqlite3_column_double(stmt, 2)),
                        BaseMapFile::ProjectY(sqlite3_column_double(stmt, 1)), kAllPlacesZoom, 255, text});
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);

  auto cell = [](const Label& p, int z) {
    return (static_cast<std::uint64_t>(p.x >> (32 - z)) << 32) | (p.y >> (32 - z));
  };
  std::unordered_map<std::uint64_t, int> neighbours;
  for (const Label& p : places) ++neighbours[cell(p, 11)];
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return neighbours[cell(places[a], 11)] > neighbours[cell(places[b], 11)];
  });
  std::unordered_set<std::uint64_t> taken;
  for (int z = kPlaceLabelZoom; z < kAllPlacesZoom; ++z) {
    taken.clear();
    const int bits = z + (8 - kLabelCellShift);
    for (std::size_t i : order)
      if (places[i].minZoom < z) taken.insert(cell(places[i], bits));
    for (std::size_t i : order)
      if (places[i].minZoom == kAllPlacesZoom && taken.insert(cell(places[i], bits)).second)
        places[i].minZoom = static_cast<std::uint8_t>(z);
  }
  // Kept best-ranked first: a tile draws its names in this order and skips one that would
  // cover a name already drawn.
  for (std::size_t i : order) labels_.push_back(std::move(places[i]));
}

void TileRenderer::IndexLabels() {
  labelCells_.assign(static_cast<std::size_t>(kLabelGridSide) * kLabelGridSide, {});
  for (std::uint32_t i = 0; i < labels_.size(); ++i) {
    const Label& label = labels_[i];
    labelCells_[(label.y >> (32 - kLabelGridZoom)) * kLabelGridSide + (label.x >> (32 - kLabelGridZoom))].push_back(i);
  }
}

std::string TileRenderer::Render(const TileKey& key, const std::vector<Dot>& dots) const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kTileSize, kTileSize);
  cairo_t* cr = cairo_create(surface);
  const TileFrame frame = FrameOf(key);

  SetColour(cr, kWaterColour);
  cairo_paint(cr);

  // The water level for this zoom and the bins under the tile (and kClip pixels around it).
  constexpr double kClip = 4;
  const WaterLevel* level = &water_.front();
  for (const WaterLevel& candidate : water_)
    if (candidate.firstZoom <= key.z) level = &candidate;
  const double margin = kClip / frame.scale;
  constexpr double kUnitsPerColumn = BaseMapFile::kWorldUnits / BaseMapFile::kBinColumns;
  auto column = [&](double units) {
    return std::clamp(static_cast<int>(std::floor(units / kUnitsPerColumn)), 0, BaseMapFile::kBinColumns - 1);
  };
  auto row = [&](double units) {
    const auto above = std::upper_bound(rowTops_.begin(), rowTops_.end(), std::clamp(units, 0.0, 4294967295.0));
    return std::clamp(static_cast<int>(above - rowTops_.begin()) - 1, 0, BaseMapFile::kBinRows - 1);
  };
  const double tileUnits = kTileSize / frame.scale;
  const int c0 = column(frame.originX - margin);
  const int c1 = column(frame.originX + tileUnits + margin);
  const int r0 = row(frame.originY - margin);
  const int r1 = row(frame.originY + tileUnits + margin);
  // Each bin's points to pixels: pixel = offset + step * scale.
  struct BinPixels {
    double ox, oy, sx, sy;
    Pixel At(BinPoint p) const { return {ox + p.x * sx, oy + p.y * sy}; }
  };
  auto pixelsOf = [&](std::uint32_t bin) {
    const BaseMapFile::BinBox& box = binBoxes_[bin];
    constexpr double kSteps = BaseMapFile::kBinSteps;
    return BinPixels{(box.minX - frame.originX) * frame.scale, (box.minY - frame.originY) * frame.scale,
                     (box.maxX - box.minX) / kSteps * frame.scale, (box.maxY - box.minY) / kSteps * frame.scale};
  };
  auto forEachBin = [&](auto&& visit) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        visit(static_cast<std::uint32_t>(r * BaseMapFile::kBinColumns + (c + 180) % BaseMapFile::kBinColumns));
  };
  // An open line's segments that come near the tile, added to the current path.
  std::vector<Pixel> line, smoothed;
  auto addPixels = [&](const std::vector<Pixel>& pixels) {
    bool drawing = false;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const Pixel& prev = pixels[i - 1];
      const Pixel& p = pixels[i];
      const bool near = std::max(p.x, prev.x) >= -kClip && std::min(p.x, prev.x) <= kTileSize + kClip &&
                        std::max(p.y, prev.y) >= -kClip && std::min(p.y, prev.y) <= kTileSize + kClip;
      if (near) {
        if (!drawing) cairo_move_to(cr, prev.x, prev.y);
        cairo_line_to(cr, p.x, p.y);
      }
      drawing = near;
    }
  };
  auto addLine = [&](const BinPixels& at, const BinPoint* points, std::uint32_t count) {
    line.clear();
    for (std::uint32_t i = 0; i < count; ++i) line.push_back(at.At(points[i]));
    addPixels(line);
  };
  // The rivers' points lie up to a kilometre apart: close to the ground their bends are
  // rounded (corners cut twice, the ends kept so that the pieces of neighbouring bins meet).
  auto addRiver = [&](const BinPixels& at, const BinPoint* points, std::uint32_t count) {
    line.clear();
    for (std::uint32_t i = 0; i < count; ++i) line.push_back(at.At(points[i]));
    for (int pass = 0; key.z >= kRoundRiverZoom && pass < 2 && line.size() > 2; ++pass) {
      smoothed.clear();
      smoothed.push_back(line.front());
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Pixel& a = line[i];
        const Pixel& b = line[i + 1];
        if (i > 0) smoothed.push_back({0.75 * a.x + 0.25 * b.x, 0.75 * a.y + 0.25 * b.y});
        if (i + 2 < line.size()) smoothed.push_back({0.25 * a.x + 0.75 * b.x, 0.25 * a.y + 0.75 * b.y});
      }
      smoothed.push_back(line.back());
      line.swap(smoothed);
    }
    addPixels(line);
  };

  // Land: every ring near the tile, clipped to it, in one even-odd path so that lakes stay
  // water and neighbouring bins join without a seam.
  std::vector<Pixel> ring, scratch;
  forEachBin([&](std::uint32_t bin) {
    const BinPixels at = pixelsOf(bin);
    for (std::uint32_t r = level->ringStart[bin]; r < level->ringStart[bin + 1]; ++r) {
      const Part& part = level->rings[r];
      ring.clear();
      for (std::uint32_t i = part.first; i < part.first + part.count; ++i) {
        const BinPoint q = level->points[i];
        const Pixel p = at.At(q);
        // Points closer than a quarter pixel add nothing at this zoom, but those on the bin's
        // edge stay: the neighbouring bin's ring meets them there, and without them a sliver
        // of land would show along the seam.
        const bool onEdge = q.x == 0 || q.y == 0 || q.x == BaseMapFile::kBinSteps || q.y == BaseMapFile::kBinSteps;
        if (!onEdge && !ring.empty() && std::fabs(p.x - ring.back().x) < 0.25 && std::fabs(p.y - ring.back().y) < 0.25)
          continue;
        ring.push_back(p);
      }
      ClipRing(ring, scratch, -kClip, kTileSize + kClip);
      if (ring.size() < 3) continue;
      cairo_move_to(cr, ring[0].x, ring[0].y);
      for (std::size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
      cairo_close_path(cr);
    }
  });
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  SetColour(cr, kLandColour);
  cairo_fill(cr);

  // Rivers, the wider classes last so that they run over the streams that join them; once a
  // river is wide enough its banks are drawn first, in the coastline's colour, all before
  // any water so that a tributary's mouth opens into the river.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  std::array<std::vector<std::uint32_t>, BaseMapFile::kLineKinds> byClass;
  forEachBin([&](std::uint32_t bin) {
    for (std::uint32_t l = level->lineStart[bin]; l < level->lineStart[bin + 1]; ++l)
      if (BaseMapFile::kLineFirstZoom[level->lines[l].extra] <= key.z) byClass[level->lines[l].extra].push_back(l);
  });
  constexpr std::array<int, BaseMapFile::kRiverClasses> kNarrowFirst = {10, 7, 9, 6, 0, 4, 8, 5, 3, 2, 1};
  constexpr double kBankFrom = 2.5;  // pixels of river
  for (const bool banks : {true, false}) {
    for (int kind : kNarrowFirst) {
      const double width = RiverWidth(kind, key.z);
      if (byClass[kind].empty() || (banks && width < kBankFrom)) continue;
      for (std::uint32_t l : byClass[kind]) {
        const Part& part = level->lines[l];
        addRiver(pixelsOf(part.bin), &level->points[part.first], part.count);
      }
      SetColour(cr, banks ? kCoastColour : kWaterColour);
      cairo_set_line_width(cr, banks ? width + 1.6 : width);
      cairo_stroke(cr);
    }
  }

  // The coastlines, a shade darker than the water, over the river mouths.
  if (key.z >= kCoastZoom) {
    forEachBin([&](std::uint32_t bin) {
      const BinPixels at = pixelsOf(bin);
      for (std::uint32_t r = level->ringStart[bin]; r < level->ringStart[bin + 1]; ++r) {
        const Part& part = level->rings[r];
        if (part.extra >= 2) addLine(at, &level->points[part.first], part.extra);
      }
    });
    SetColour(cr, kCoastColour);
    cairo_set_line_width(cr, key.z < 10 ? 0.6 : 1.0);
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  // The borders of states and provinces, fainter than the countries' drawn next.
  if (!byClass[BaseMapFile::kInnerBorder].empty()) {
    for (std::uint32_t l : byClass[BaseMapFile::kInnerBorder]) {
      const Part& part = level->lines[l];
      addLine(pixelsOf(part.bin), &level->points[part.first], part.count);
    }
    SetColour(cr, kInnerBorderColour);
    cairo_set_line_width(cr, key.z < 8 ? 0.7 : 1.0);
    cairo_stroke(cr);
  }

  // Borders: the segments that come near the tile.
  for (const Shape& shape : lines_) {
    if (!frame.Touches(shape.minX, shape.minY, shape.maxX, shape.maxY, kClip)) continue;
    bool drawing = false;
    Pixel prev = frame.At(points_[shape.first].x, points_[shape.first].y);
    for (std::size_t i = shape.first + 1; i < shape.first + shape.count; ++i) {
      const Pixel p = frame.At(points_[i].x, points_[i].y);
      const bool near = std::max(p.x, prev.x) >= -kClip && std::min(p.x, prev.x) <= kTileSize + kClip &&
                        std::max(p.y, prev.y) >= -kClip && std::min(p.y, prev.y) <= kTileSize + kClip;
      if (near) {
        if (!drawing) cairo_move_to(cr, prev.x, prev.y);
        cairo_line_to(cr, p.x, p.y);
      }
      drawing = near;
      prev = p;
    }
  }
  SetColour(cr, kBorderColour);
  cairo_set_line_width(cr, key.z < 4 ? 0.6 : key.z < 8 ? 1.0 : 1.5);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);

  // The server's places, as dots and from kPlaceNameZoom as pins over their names.
  std::vector<Box> taken;
  if (key.z >= kPlaceDotZoom) {
    constexpr double kTurn = 2 * 3.14159265358979323846;
    std::vector<Pixel> at;
    for (const Dot& dot : dots)
      at.push_back(frame.At(BaseMapFile::ProjectX(dot.longitude), BaseMapFile::ProjectY(dot.latitude)));
    if (key.z < kPlaceNameZoom) {
      for (const Pixel& p : at) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.x, p.y, 4.5, 0, kTurn);
      }
      SetColour(cr, kPlaceDotColour);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    } else {
      // The names first, so that a pin close by stands over a name rather than under it; they
      // go before the towns' so that a town's name gives way. A plate that would cover the
      // plate of a place that comes earlier (in the order the storage gives, by id) is left
      // out, whether that one is drawn or not: the choice depends on the two places alone, so
      // the tiles on both sides of an edge make the same one.
      std::vector<Box> plates;
      std::vector<bool> named;
      for (std::size_t i = 0; i < dots.size(); ++i) {
        plates.push_back(NamePlate(cr, Pixel{at[i].x, at[i].y + 4}, dots[i].name,
                                   key.z >= kPlaceKindZoom ? dots[i].kind : "", false));
        bool clear = !dots[i].name.empty();
        for (std::size_t j = 0; clear && j < i; ++j) clear = dots[j].name.empty() || !plates[j].Overlaps(plates[i]);
        named.push_back(clear);
      }
      for (std::size_t i = 0; i < dots.size(); ++i) {
        if (!named[i]) continue;
        NamePlate(cr, Pixel{at[i].x, at[i].y + 4}, dots[i].name, key.z >= kPlaceKindZoom ? dots[i].kind : "", true);
        taken.push_back(plates[i]);
      }
      for (const Pixel& p : at) DrawPin(cr, p);
    }
  }

  // Names anchored on or near the tile, in the order the zoom brought them in.
  const double unitsPerCell = std::ldexp(1.0, 32 - kLabelGridZoom);
  const double unitsPerPixel = 1 / frame.scale;
  auto cellOf = [&](double units) {
    return std::clamp(static_cast<int>(std::floor(units / unitsPerCell)), 0, kLabelGridSide - 1);
  };
  const int x0 = cellOf(frame.originX - kLabelMargin * unitsPerPixel);
  const int x1 = cellOf(frame.originX + (kTileSize + kLabelMargin) * unitsPerPixel);
  const int y0 = cellOf(frame.originY - kLabelMargin * unitsPerPixel);
  const int y1 = cellOf(frame.originY + (kTileSize + kLabelMargin) * unitsPerPixel);
  std::vector<std::uint32_t> shown;
  for (int cy = y0; cy <= y1; ++cy)
    for (int cx = x0; cx <= x1; ++cx)
      for (std::uint32_t i : labelCells_[cy * kLabelGridSide + cx]) {
        const Label& label = labels_[i];
        if (label.minZoom > key.z || label.maxZoom < key.z) continue;
        const Pixel p = frame.At(label.x, label.y);
        if (p.x >= -kLabelMargin && p.x <= kTileSize + kLabelMargin && p.y >= -kLabelMargin &&
            p.y <= kTileSize + kLabelMargin)
          shown.push_back(i);
      }
  // Countries first, then places by the zoom that brought them in and by rank, the same
  // order on every tile so that neighbours make the same choices near their shared edge.
  std::sort(shown.begin(), shown.end(), [this](std::uint32_t a, std::uint32_t b) {
    auto order = [this](std::uint32_t i) {
      return std::tuple(labels_[i].maxZoom != kCountryLastZoom, labels_[i].minZoom, i);
    };
    return order(a) < order(b);
  });
  for (std::uint32_t i : shown) {
    const Label& label = labels_[i];
    const Pixel p = frame.At(label.x, label.y);
    const bool country = label.maxZoom == kCountryLastZoom;
    if (country) {
      DrawLabel(cr, p, label.name, 12, true, 0x5A4E6E, taken);
      continue;
    }
    const std::size_t before = taken.size();
    DrawLabel(cr, Pixel{p.x, p.y - 9}, label.name, 11, false, 0x333333, taken);
    if (taken.size() == before) continue;
    SetColour(cr, 0x555555);
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, 2, 0, 2 * 3.14159265358979323846);
    cairo_fill(cr);
  }

  std::string png;
  cairo_surface_flush(surface);
  cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace server
