#include "platform/map/DeviceLocationProvider.h"

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/map/LocationProviderFactory.h"

namespace platform::map {

using device::LocationServiceStatus;

void DeviceLocationProvider::Awake() { LocationProviderFactory::RegisterDevice(this); }

void DeviceLocationProvider::Start() {
  // The service is the device's and outlives the scenes: a provider of a scene loaded anew
  // finds it running with a position, which it publishes in its first update instead of
  // leaving its screens without one until the next fix (a fixed position never sends one).
  seenFixes_ = 0;
  device::Device::Current().location.Start();
}

void DeviceLocationProvider::Update() {
  device::LocationService& service = device::Device::Current().location;
  // Another user of the service (a status reader) may stop it after its own reading; the
  // map's provider needs it running for as long as it lives. A failed service stays failed.
  if (service.Status() == LocationServiceStatus::Stopped) service.Start();
  service.Poll(gameObject().engine().clock().RealtimeSinceStartup());
  if (service.FixCount() == seenFixes_) return;
  seenFixes_ = service.FixCount();
  const device::LocationFix& fix = service.LastData();
  Location location;
  location.LatitudeLongitude = {fix.latitude, fix.longitude};
  location.IsLocationUpdated = true;
  location.Altitude = fix.altitude;
  location.Accuracy = fix.horizontalAccuracy;
  location.Timestamp = fix.timestamp;
  Publish(location);
}

}  // namespace platform::map
