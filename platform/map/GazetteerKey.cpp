/*
 * Packs a place's ranking data into one sortable integer and unpacks it again; a position survives
 * only as grid cell numbers, so the exact coordinates cannot be recovered from a key.
 */
#include "platform/map/GazetteerKey.h"

#include <algorithm>
#include <cmath>

namespace platform::map {
namespace {

int Cell(double degrees, double origin, double cell, int bits) {
  const double index = std::floor((degrees - origin) / cell);
  // Latitude 90 gives index 65536, one past the 16-bit field; the clamp makes it 65535, which
  // keeps it out of the country bits.
  return static_cast<int>(std::clamp(index, 0.0, static_cast<double>((1 << bits) - 1)));
}

}  // namespace

std::int64_t GazetteerKey::Make(int words, bool repeats, int country, double lat, double lon, std::int64_t id) {
  const std::int64_t w = words > kMaxWords || words < 0 ? 0 : words;
  const std::int64_t plain = w > 0 && !repeats ? 1 : 0;
  // The parts are ORed in unmasked, so an id of 262144 would set the lowest longitude bit.
  return (plain << kPlainShift) | (w << kWordShift) | (std::int64_t{country} << kCountryShift) |
         (std::int64_t{Cell(lat, -90.0, kLatCell, kLatBits)} << kLatShift) |
         (std::int64_t{Cell(lon, -180.0, kLonCell, kLonBits)} << kLonShift) | id;
}

GazetteerKey GazetteerKey::Of(std::int64_t key) {
  auto field = [key](int shift, int bits) { return (key >> shift) & ((std::int64_t{1} << bits) - 1); };
  GazetteerKey k;
  k.plain = field(kPlainShift, kPlainBits) != 0;
  k.words = static_cast<int>(field(kWordShift, kWordBits));
  k.country = static_cast<int>(field(kCountryShift, kCountryBits));
  k.latCell = static_cast<int>(field(kLatShift, kLatBits));
  k.lonCell = static_cast<int>(field(kLonShift, kLonBits));
  k.id = field(0, kIdBits);
  return k;
}

}  // namespace platform::map
