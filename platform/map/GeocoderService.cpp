/*
 * One process-wide slot owns the geocoder; as a function-local static it is built on first use,
 * whatever the static initialisation order.
 */
#include "platform/map/GeocoderService.h"

namespace platform::map {

namespace {
std::unique_ptr<ForwardGeocoder>& Installed() {
  static std::unique_ptr<ForwardGeocoder> geocoder;
  return geocoder;
}
}  // namespace

ForwardGeocoder* GeocoderService::Current() { return Installed().get(); }

// Installing another geocoder destroys the one before it, so a pointer from an earlier Current()
// must not be kept across this call.
void GeocoderService::Use(std::unique_ptr<ForwardGeocoder> geocoder) { Installed() = std::move(geocoder); }

}  // namespace platform::map
