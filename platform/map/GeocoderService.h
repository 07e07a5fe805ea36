#pragma once
// The forward geocoder the app searches with, reached like the device's services: the
// executable installs one at start, tests point it at the built gazetteer index. None is
// installed until then; a search without one is answered with a failure.
#include <memory>

#include "platform/map/Geocoder.h"

namespace platform::map {

struct GeocoderService {
  static ForwardGeocoder* Current();  // null when none was installed
  static void Use(std::unique_ptr<ForwardGeocoder> geocoder);
};

}  // namespace platform::map
