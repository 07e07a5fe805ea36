/*
 * Keeps one weak slot for each role, built on first use, so registering a provider does not keep
 * it alive. Registering assigns the slot, so the last provider registered for a role is the one
 * found.
 */
#include "platform/map/LocationProviderFactory.h"

namespace platform::map {
namespace {
Weak<LocationProvider>& DeviceSlot() {
  static Weak<LocationProvider> slot;
  return slot;
}
Weak<LocationProvider>& TransformSlot() {
  static Weak<LocationProvider> slot;
  return slot;
}
}  // namespace

LocationProvider* LocationProviderFactory::DefaultDeviceLocationProvider() { return DeviceSlot().Get(); }
LocationProvider* LocationProviderFactory::TransformLocationProvider() { return TransformSlot().Get(); }
void LocationProviderFactory::RegisterDevice(LocationProvider* provider) { DeviceSlot() = provider; }
void LocationProviderFactory::RegisterTransform(LocationProvider* provider) { TransformSlot() = provider; }

}  // namespace platform::map
