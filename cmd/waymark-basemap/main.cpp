// waymark-basemap: builds the tile renderer's base map at build time.
//
//   waymark-basemap COUNTRIES_TOPOJSON GSHHG_FOLDER OUT [--region WEST,SOUTH,EAST,NORTH]
//
// COUNTRIES_TOPOJSON is world-atlas' countries file (Natural Earth in TopoJSON, with a
// "countries" object); it gives the borders between countries (the arcs two countries share,
// so coastlines are not drawn twice) and a label point per country. GSHHG_FOLDER holds GSHHG's
// full-resolution binned files (Debian's gmt-gshhg-full): the sea, the lakes and the rivers.
// Everything is projected once here so that drawing a tile never touches trigonometry. The
// layout is server/geo/BaseMapFile.h; the file is written beside OUT and renamed into place.
// --region keeps only the water of the one-degree bins whose south-west corner lies inside
// the box (degrees), for a small map in tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cmd/waymark-basemap/Water.h"
#include "platform/json/JsonValue.h"
#include "server/geo/BaseMapFile.h"

namespace {

using platform::json::JsonValue;
using server::BaseMapFile;

struct Point {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
using Shape = std::vector<Point>;

struct Label {
  Point at;
  std::uint8_t minZoom = 0;
  std::string name;
};

// A position in degrees, before projection.
struct Degrees {
  double lon = 0;
  double lat = 0;
};
using Path = std::vector<Degrees>;

Point Project(const Degrees& d) { return {BaseMapFile::ProjectX(d.lon), BaseMapFile::ProjectY(d.lat)}; }

Shape Project(const Path& path) {
  Shape shape;
  shape.reserve(path.size());
  for (const Degrees& d : path) shape.push_back(Project(d));
  return shape;
}

// A topology without the parts it must have stops the build, saying which is missing; main
// reports it.
[[noreturn]] void Malformed(const std::string& what) { throw std::runtime_error("malformed topology: " + what); }

JsonValue ArrayAt(const JsonValue& value, const char* what) {
  if (!value.IsArray()) Malformed(std::string(what) + " is no array");
  return value;
}

double NumberAt(const JsonValue& value, const char* what) {
  const std::optional<double> number = value.Number();
  if (!number) Malformed(std::string(what) + " is no number");
  return *number;
}

std::int64_t IntegerAt(const JsonValue& value, const char* what) {
  const std::optional<std::int64_t> number = value.Integer();
  if (!number) Malformed(std::string(what) + " is no whole number");
  return *number;
}

// The arcs with their positions decoded from the quantized deltas.
std::vector<Path> DecodeArcs(const JsonValue& topology) {
  const JsonValue transform = topology.Get("transform");
  const double sx = NumberAt(transform.Get("scale")[0], "transform.scale[0]");
  const double sy = NumberAt(transform.Get("scale")[1], "transform.scale[1]");
  const double tx = NumberAt(transform.Get("translate")[0], "transform.translate[0]");
  const double ty = NumberAt(transform.Get("translate")[1], "transform.translate[1]");
  std::vector<Path> arcs;
  for (const JsonValue arc : ArrayAt(topology.Get("arcs"), "arcs")) {
    Path path;
    std::int64_t qx = 0;
    std::int64_t qy = 0;
    for (const JsonValue delta : ArrayAt(arc, "an arc")) {
      qx += IntegerAt(delta[0], "an arc's step");
      qy += IntegerAt(delta[1], "an arc's step");
      path.push_back({static_cast<double>(qx) * sx + tx, static_cast<double>(qy) * sy + ty});
    }
    arcs.push_back(std::move(path));
  }
  return arcs;
}

// Arc index i is arc i; ~i is arc i walked backwards.
std::size_t ArcIndex(std::int64_t i) { return static_cast<std::size_t>(i >= 0 ? i : ~i); }

Path Ring(const JsonValue& ringArcs, const std::vector<Path>& arcs) {
  Path ring;
  for (const JsonValue ref : ArrayAt(ringArcs, "a ring")) {
    const std::int64_t i = IntegerAt(ref, "a ring's arc");
    Path piece = arcs.at(ArcIndex(i));
    if (i < 0) std::reverse(piece.begin(), piece.end());
    // Consecutive arcs share their joining point.
    ring.insert(ring.end(), ring.empty() ? piece.begin() : piece.begin() + 1, piece.end());
  }
  return ring;
}

// The part of a ring between two meridians (Sutherland-Hodgman on the two sides).
Path ClipLongitudes(const Path& ring, double west, double east) {
  auto side = [](const Path& in, double edge, bool keepEast) {
    Path out;
    if (in.empty()) return out;
    auto inside = [&](const Degrees& d) { return keepEast ? d.lon >= edge : d.lon <= edge; };
    Degrees prev = in.back();
    for (const Degrees& d : in) {
      if (inside(d) != inside(prev)) {
        const double t = (edge - prev.lon) / (d.lon - prev.lon);
        out.push_back({edge, prev.lat + t * (d.lat - prev.lat)});
      }
      if (inside(d)) out.push_back(d);
      prev = d;
    }
    return out;
  };
  return side(side(ring, west, true), east, false);
}

// A ring that crosses the antimeridian jumps from +180 to -180 and back, which would paint
// a band around the world. Unwrapped, it runs on past 180 degrees; its two halves are cut at
// the antimeridian and each kept on its side. A ring that goes round a pole (Antarctica) does
// not come back to where it started when unwrapped and is kept as it stands.
void AddRing(const Path& ring, std::vector<Shape>& rings) {
  if (ring.size() < 3) return;
  Path unwrapped = ring;
  double shift = 0;
  for (std::size_t i = 1; i < ring.size(); ++i) {
    const double step = ring[i].lon - ring[i - 1].lon;
    if (step > 180) shift -= 360;
    if (step < -180) shift += 360;
    unwrapped[i].lon = ring[i].lon + shift;
  }
  const double closing = ring.front().lon - ring.back().lon;
  if (shift != 0 && std::fabs(closing) <= 180) {
    rings.push_back(Project(ring));
    return;
  }
  const auto [lo, hi] = std::minmax_element(unwrapped.begin(), unwrapped.end(),
                                            [](const Degrees& a, const Degrees& b) { return a.lon < b.lon; });
  if (lo->lon >= -180 && hi->lon <= 180) {
    rings.push_back(Project(unwrapped));
    return;
  }
  const double other = lo->lon < -180 ? 360 : -360;
  Path moved = unwrapped;
  for (Degrees& d : moved) d.lon += other;
  for (const Path& part : {ClipLongitudes(unwrapped, -180, 180), ClipLongitudes(moved, -180, 180)})
    if (part.size() >= 3) rings.push_back(Project(part));
}

// A border line is broken where it crosses the antimeridian.
void AddLine(const Path& line, std::vector<Shape>& lines) {
  Path piece;
  for (const Degrees& d : line) {
    if (!piece.empty() && std::fabs(d.lon - piece.back().lon) > 180) {
      if (piece.size() >= 2) lines.push_back(Project(piece));
      piece.clear();
    }
    piece.push_back(d);
  }
  if (piece.size() >= 2) lines.push_back(Project(piece));
}

// Every polygon of a geometry as its list of rings (outer first), whatever its type.
std::vector<JsonValue> Polygons(const JsonValue& geometry) {
  const std::string_view type = geometry.Get("type").String().value_or("");
  if (type == "Polygon") return {ArrayAt(geometry.Get("arcs"), "a polygon")};
  if (type != "MultiPolygon") return {};
  std::vector<JsonValue> polygons;
  for (const JsonValue polygon : ArrayAt(geometry.Get("arcs"), "a multi-polygon")) {
    polygons.push_back(ArrayAt(polygon, "a polygon"));
  }
  return polygons;
}

// Signed area and centroid of a ring in world units (doubles: the products overflow integers).
std::pair<double, Point> AreaAndCentroid(const Shape& ring) {
  double area = 0;
  double cx = 0;
  double cy = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
    const double cross = xj * yi - xi * yj;
    area += cross;
    cx += (xj + xi) * cross;
    cy += (yj + yi) * cross;
  }
  if (std::fabs(area) < 1) return {0, ring.front()};
  cx /= 3 * area;
  cy /= 3 * area;
  return {std::fabs(area) / 2, {static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy)}};
}

// The zoom from which a country's name fits: its largest part covers some 60 x 60 pixels.
std::uint8_t LabelZoom(double area) {
  const double share = area / (BaseMapFile::kWorldUnits * BaseMapFile::kWorldUnits);
  for (int z = 2; z < 9; ++z) {
    const double side = 256.0 * std::ldexp(1.0, z);
    if (share * side * side >= 60.0 * 60.0) return static_cast<std::uint8_t>(z);
  }
  return 9;
}

void Put32(std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); }

void PutShape(std::ofstream& out, const Shape& shape) {
  std::uint32_t minX = UINT32_MAX, minY = UINT32_MAX, maxX = 0, maxY = 0;
  for (const Point& p : shape) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  Put32(out, static_cast<std::uint32_t>(shape.size()));
  for (std::uint32_t v : {minX, minY, maxX, maxY}) Put32(out, v);
  out.write(reinterpret_cast<const char*>(shape.data()), static_cast<std::streamsize>(shape.size() * sizeof(Point)));
}

template <typename T>
void PutVector(std::ofstream& out, const std::vector<T>& items) {
  out.write(reinterpret_cast<const char*>(items.data()), static_cast<std::streamsize>(items.size() * sizeof(T)));
}

void PutWater(std::ofstream& out, const std::vector<basemap::WaterLevel>& levels) {
  static_assert(sizeof(basemap::Part) == 16 && sizeof(basemap::BinPoint) == 4);
  Put32(out, static_cast<std::uint32_t>(levels.size()));
  for (const basemap::WaterLevel& level : levels) {
    out.put(static_cast<char>(level.firstZoom));
    Put32(out, static_cast<std::uint32_t>(level.rings.size()));
    Put32(out, static_cast<std::uint32_t>(level.lines.size()));
    std::string steps;
    int x = 0, y = 0;
    for (const basemap::BinPoint& p : level.points) {
      BaseMapFile::PutStep(steps, p.x - x);
      BaseMapFile::PutStep(steps, p.y - y);
      x = p.x;
      y = p.y;
    }
    Put32(out, static_cast<std::uint32_t>(level.points.size()));
    Put32(out, static_cast<std::uint32_t>(steps.size()));
    PutVector(out, level.rings);
    PutVector(out, level.lines);
    out.write(steps.data(), static_cast<std::streamsize>(steps.size()));
  }
}

int Build(const std::filesystem::path& source, const std::filesystem::path& gshhg, const basemap::Region& region,
          const std::filesystem::path& out) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "waymark-basemap: cannot read " << source << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<Path> arcs;
  // Which countries use each arc: one that two countries share is a border between them.
  std::map<std::size_t, std::set<std::size_t>> users;
  std::vector<Label> labels;
  const auto parsed = JsonValue::Parse(text, [&](const JsonValue& topology) {
    arcs = DecodeArcs(topology);
    std::size_t country = 0;
    const JsonValue geometries = topology.Get("objects").Get("countries").Get("geometries");
    for (const JsonValue geometry : ArrayAt(geometries, "objects.countries.geometries")) {
      double largest = 0;
      Point at;
      for (const JsonValue& polygon : Polygons(geometry)) {
        for (const JsonValue ringArcs : polygon)
          for (const JsonValue ref : ArrayAt(ringArcs, "a ring"))
            users[ArcIndex(IntegerAt(ref, "a ring's arc"))].insert(country);
        std::vector<Shape> parts;
        AddRing(Ring(polygon[0], arcs), parts);
        for (const Shape& outer : parts) {
          const auto [area, centroid] = AreaAndCentroid(outer);
          if (area > largest) {
            largest = area;
            at = centroid;
          }
        }
      }
      const std::string name(geometry.Get("properties").Get("name").String().value_or(""));
      if (largest > 0 && !name.empty() && name.size() < 256) labels.push_back({at, LabelZoom(largest), name});
      ++country;
    }
  });
  if (!parsed) {
    std::cerr << "waymark-basemap: " << source << " is not JSON\n";
    return 1;
  }
  std::vector<Shape> borders;
  for (const auto& [arc, countries] : users)
    if (countries.size() >= 2) AddLine(arcs.at(arc), borders);

  std::vector<basemap::WaterLevel> water;
  std::string error;
  if (!basemap::ReadWater(gshhg, region, water, error)) {
    std::cerr << "waymark-basemap: " << error << "\n";
    return 1;
  }

  const std::filesystem::path partial = out.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(BaseMapFile::kMagic, sizeof BaseMapFile::kMagic);
    Put32(file, static_cast<std::uint32_t>(borders.size()));
    Put32(file, static_cast<std::uint32_t>(labels.size()));
    for (const Shape& line : borders) PutShape(file, line);
    for (const Label& label : labels) {
      Put32(file, label.at.x);
      Put32(file, label.at.y);
      file.put(static_cast<char>(label.minZoom));
      const auto bytes = static_cast<std::uint16_t>(label.name.size());
      file.write(reinterpret_cast<const char*>(&bytes), sizeof bytes);
      file.write(label.name.data(), bytes);
    }
    PutWater(file, water);
    if (!file.flush()) {
      std::cerr << "waymark-basemap: cannot write " << partial << "\n";
      return 1;
    }
  }
  std::filesystem::rename(partial, out);
  std::cout << "waymark-basemap: " << borders.size() << " borders, " << labels.size() << " countries";
  for (const basemap::WaterLevel& level : water)
    std::cout << "; from zoom " << int{level.firstZoom} << ": " << level.rings.size() << " rings, "
              << level.lines.size() << " lines, " << level.points.size() << " points";
  std::cout << " in " << out.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  basemap::Region region;
  if (argc == 6 && std::string(argv[4]) == "--region") {
    if (std::sscanf(argv[5], "%lf,%lf,%lf,%lf", &region.west, &region.south, &region.east, &region.north) != 4) {
      std::cerr << "waymark-basemap: --region wants WEST,SOUTH,EAST,NORTH in degrees\n";
      return 2;
    }
  } else if (argc != 4) {
    std::cerr << "usage: waymark-basemap COUNTRIES_TOPOJSON GSHHG_FOLDER OUT [--region WEST,SOUTH,EAST,NORTH]\n";
    return 2;
  }
  try {
    return Build(argv[1], argv[2], region, argv[3]);
  } catch (const std::exception& e) {  // a malformed topology, a full disk
    std::cerr << "waymark-basemap: " << e.what() << "\n";
    return 1;
  }
}
