/*
 * Packs a place's importance class, country, coarse position, rank and name number into one 64-bit
 * integer and unpacks it again. Importance sits above the country, so a search reading keys in
 * ascending order meets the more important classes first.
 */
#include "platform/map/GazetteerKey.h"

#include <algorithm>
#include <cmath>

namespace platform::map {
namespace {

int Cell(double degrees, double origin, double cell, int bits) {
  const double index = std::floor((degrees - origin) / cell);
  // Clamped while still a double: an index outside the grid would overrun its bit field or the
  // int.
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>((1 << bits) - 1)));
}

}  // namespace

int GazetteerKey::Importance(std::string_view featureCode, std::int64_t population) {
  // PPLC: a country's capital; PPLG: the seat of its government where that is elsewhere.
  if (featureCode == "PPLC" || featureCode == "PPLG") return 0;
  // Tested from the largest down, so 250,000 fails the first test and gets class 2.
  if (population >= 1'000'000) return 1;
  if (population >= 100'000) return 2;
  if (population >= 10'000) return 3;
  if (population >= 1'000) return 4;
  return 5;
}

std::int64_t GazetteerKey::Make(int importance, int country, double lat, double lon, std::int64_t rank, int name) {
  // Country, rank and name are not clamped; a value wider than its field would corrupt the fields
  // above it.
  return (std::int64_t{std::clamp(importance, 0, kImportanceClasses - 1)} << kImportanceShift) |
         (std::int64_t{country} << kCountryShift) | (std::int64_t{Cell(lat, -90.0, kLatCell, kLatBits)} << kLatShift) |
         (std::int64_t{Cell(lon, -180.0, kLonCell, kLonBits)} << kLonShift) | (rank << kRankShift) | name;
}

GazetteerKey GazetteerKey::Of(std::int64_t key) {
  // The mask drops the higher fields that the shift leaves in place.
  auto field = [key](int shift, int bits) { return (key >> shift) & ((std::int64_t{1} << bits) - 1); };
  GazetteerKey k;
  k.importance = static_cast<int>(field(kImportanceShift, kImportanceBits));
  k.country = static_cast<int>(field(kCountryShift, kCountryBits));
  k.latCell = static_cast<int>(field(kLatShift, kLatBits));
  k.lonCell = static_cast<int>(field(kLonShift, kLonBits));
  k.rank = field(kRankShift, kRankBits);
  k.name = static_cast<int>(field(0, kNameBits));
  return k;
}

}  // namespace platform::map
