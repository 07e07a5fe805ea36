#include "server/TileRenderer.h"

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

#include "server/BaseMapFile.h"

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
void DrawLabel(cairo_t* cr, const Pixel& at, const std::string& name, double size, bool bold, std::vector<Box>& taken) {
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
  SetColour(cr, bold ? 0x5A4E6E : 0x333333);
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

bool TileRenderer::Load(const std::string& baseMapPath, const std::string& gazetteerPath, std::string& error) {
  if (!ReadBaseMap(baseMapPath, error)) return false;
  ReadPlaces(gazetteerPath);
  IndexLabels();
  return true;
}

bool TileRenderer::ReadBaseMap(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, sizeof BaseMapFile::kMagic> magic{};
  std::uint32_t ringCount = 0, lineCount = 0, labelCount = 0;
  if (!in || !in.read(magic.data(), magic.size()) ||
      std::memcmp(magic.data(), BaseMapFile::kMagic, magic.size()) != 0 || !Read(in, ringCount) ||
      !Read(in, lineCount) || !Read(in, labelCount)) {
    error = "cannot read the base map " + path;
    return false;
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
  bool ok = readShapes(ringCount, rings_) && readShapes(lineCount, lines_);
  for (std::uint32_t i = 0; ok && i < labelCount; ++i) {
    Label label{};
    std::uint16_t bytes = 0;
    ok = Read(in, label.x) && Read(in, label.y) && Read(in, label.minZoom) && Read(in, bytes);
    label.name.resize(bytes);
    ok = ok && in.read(label.name.data(), bytes);
    label.maxZoom = kCountryLastZoom;
    if (ok) labels_.push_back(std::move(label));
  }
  if (!ok) error = "the base map " + path + " is cut short";
  return ok;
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

  // Land: every ring near the tile, clipped to it, in one even-odd path so lakes stay water.
  constexpr double kClip = 4;
  std::vector<Pixel> ring, scratch;
  for (const Shape& shape : rings_) {
    if (!frame.Touches(shape.minX, shape.minY, shape.maxX, shape.maxY, kClip)) continue;
    ring.clear();
    for (std::size_t i = shape.first; i < shape.first + shape.count; ++i) {
      const Pixel p = frame.At(points_[i].x, points_[i].y);
      // Points closer than a quarter pixel add nothing at this zoom.
      if (!ring.empty() && std::fabs(p.x - ring.back().x) < 0.25 && std::fabs(p.y - ring.back().y) < 0.25) continue;
      ring.push_back(p);
    }
    ClipRing(ring, scratch, -kClip, kTileSize + kClip);
    if (ring.size() < 3) continue;
    cairo_move_to(cr, ring[0].x, ring[0].y);
    for (std::size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr, ring[i].x, ring[i].y);
    cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  SetColour(cr, kLandColour);
  cairo_fill(cr);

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

  // The server's places, under the names so a name stays readable over its dot.
  if (key.z >= kPlaceDotZoom) {
    for (const Dot& dot : dots) {
      const Pixel p = frame.At(BaseMapFile::ProjectX(dot.longitude), BaseMapFile::ProjectY(dot.latitude));
      cairo_new_sub_path(cr);
      cairo_arc(cr, p.x, p.y, 4.5, 0, 2 * 3.14159265358979323846);
    }
    SetColour(cr, kPlaceDotColour);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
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
  std::vector<Box> taken;
  for (std::uint32_t i : shown) {
    const Label& label = labels_[i];
    const Pixel p = frame.At(label.x, label.y);
    const bool country = label.maxZoom == kCountryLastZoom;
    if (country) {
      DrawLabel(cr, p, label.name, 12, true, taken);
      continue;
    }
    const std::size_t before = taken.size();
    DrawLabel(cr, Pixel{p.x, p.y - 9}, label.name, 11, false, taken);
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
