#pragma once
// Where a place shown in a search result came from: the map's geocoder (unknown to the
// backend until it is registered) or the backend's own category places.
#include <cstdint>

namespace app {

enum class PlaceType : std::int32_t {
  GoogleMapPlace = 0,
  CalegoryPlace = 1,
};

}  // namespace app
