#pragma once
// The row key of a place in the embedded geocoder's index. The index lists a word's matches
// in key order and hands out nothing but the key for free, so the key carries what ranking
// and filtering need before a place's row is read, from the high bits down:
//
//   plain (1) | word count (4) | country number (8) | latitude cell (16) | longitude cell (16) | id (18)
//
// The word count is the name's number of words as the index tokenizes it, 0 when it has more
// than the field holds. A name is plain when no two of its words start with the same letter:
// a query word then matches at most one of them, so the text match of every plain name of
// one word count scores the same. The cells are about 0.0027 by 0.0055 degrees. waymark-
// gazetteer makes the keys; GazetteerGeocoder reads them.
#include <cstdint>

namespace platform::map {

struct GazetteerKey {
  static constexpr int kIdBits = 18;
  static constexpr int kLonBits = 16;
  static constexpr int kLatBits = 16;
  static constexpr int kCountryBits = 8;
  static constexpr int kWordBits = 4;
  static constexpr int kPlainBits = 1;
  static constexpr int kLonShift = kIdBits;
  static constexpr int kLatShift = kLonShift + kLonBits;
  static constexpr int kCountryShift = kLatShift + kLatBits;
  static constexpr int kWordShift = kCountryShift + kCountryBits;
  static constexpr int kPlainShift = kWordShift + kWordBits;
  static_assert(kPlainShift + kPlainBits <= 63, "the key is a positive 64-bit row id");

  static constexpr std::int64_t kMaxId = (std::int64_t{1} << kIdBits) - 1;
  static constexpr int kMaxCountry = (1 << kCountryBits) - 1;
  static constexpr int kMaxWords = (1 << kWordBits) - 1;
  static constexpr double kLatCell = 180.0 / (1 << kLatBits);
  static constexpr double kLonCell = 360.0 / (1 << kLonBits);

  bool plain = false;
  int words = 0;  // 0: more than kMaxWords
  int country = 0;
  int latCell = 0;
  int lonCell = 0;
  std::int64_t id = 0;

  // `words` beyond kMaxWords counts as 0, and such a name is never plain; `country` and `id`
  // must fit their fields.
  static std::int64_t Make(int words, bool repeats, int country, double lat, double lon, std::int64_t id);
  static GazetteerKey Of(std::int64_t key);
  // The smallest key of the plain names of `words` words; all other names come before the
  // first of them.
  static std::int64_t FirstPlain(int words) {
    return (std::int64_t{1} << kPlainShift) | (std::int64_t{words} << kWordShift);
  }

  // The cell's centre; every place of the cell lies within half a cell of it.
  double CellLatitude() const { return -90.0 + (latCell + 0.5) * kLatCell; }
  double CellLongitude() const { return -180.0 + (lonCell + 0.5) * kLonCell; }
};

}  // namespace platform::map
