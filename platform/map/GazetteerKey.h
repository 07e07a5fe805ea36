#pragma once
// The row key of a name in the embedded geocoder's index. The index lists a word's matches in
// key order and hands out nothing but the key for free, so the key carries what ranking and
// filtering need before any row is read, from the high bits down:
//
//   importance (3) | country number (8) | latitude cell (13) | longitude cell (13) | rank (18) | name (7)
//
// Importance is a class, the most important first: capitals and seats of government, then
// places of at least a million people, a hundred thousand, ten thousand, a thousand, and the
// rest. Walking a word's matches in key order therefore meets the classes in rank order, and
// a search can stop after the class that completes its answer. The rank numbers the places
// by importance class and then population, largest first: it is the place's row in the index,
// and between two places of one class the smaller rank is the more important. A place's names
// (its own, then its other names) are numbered within it. The cells are about 0.022 by 0.044
// degrees. waymark-gazetteer makes the keys; GazetteerGeocoder reads them.
#include <cstdint>
#include <string_view>

namespace platform::map {

struct GazetteerKey {
  static constexpr int kNameBits = 7;
  static constexpr int kRankBits = 18;
  static constexpr int kLonBits = 13;
  static constexpr int kLatBits = 13;
  static constexpr int kCountryBits = 8;
  static constexpr int kImportanceBits = 3;
  static constexpr int kRankShift = kNameBits;
  static constexpr int kLonShift = kRankShift + kRankBits;
  static constexpr int kLatShift = kLonShift + kLonBits;
  static constexpr int kCountryShift = kLatShift + kLatBits;
  static constexpr int kImportanceShift = kCountryShift + kCountryBits;
  static_assert(kImportanceShift + kImportanceBits <= 63, "the key is a positive 64-bit row id");

  static constexpr std::int64_t kMaxRank = (std::int64_t{1} << kRankBits) - 1;
  static constexpr int kMaxNames = 1 << kNameBits;
  static constexpr int kMaxCountry = (1 << kCountryBits) - 1;
  static constexpr int kImportanceClasses = 6;
  static constexpr double kLatCell = 180.0 / (1 << kLatBits);
  static constexpr double kLonCell = 360.0 / (1 << kLonBits);

  int importance = 0;
  int country = 0;
  int latCell = 0;
  int lonCell = 0;
  std::int64_t rank = 0;
  int name = 0;

  // The class of a place from its GeoNames feature code and population.
  static int Importance(std::string_view featureCode, std::int64_t population);
  // `country`, `rank` and `name` must fit their fields.
  static std::int64_t Make(int importance, int country, double lat, double lon, std::int64_t rank, int name);
  static GazetteerKey Of(std::int64_t key);
  // The keys of one importance class lie in [First(c), First(c + 1)).
  static constexpr std::int64_t First(int importance) { return std::int64_t{importance} << kImportanceShift; }

  // The cell's centre; every place of the cell lies within half a cell of it.
  double CellLatitude() const { return -90.0 + (latCell + 0.5) * kLatCell; }
  double CellLongitude() const { return -180.0 + (lonCell + 0.5) * kLonCell; }
};

}  // namespace platform::map
