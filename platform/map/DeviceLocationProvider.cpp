#include "platform/map/DeviceLocationProvider.h"

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/map/LocationProviderFactory.h"

namespace platform::map {

using device::LocationServiceStatus;

void DeviceLocationProvider::Awake() { LocationProviderFactory::RegisterDevice(this); }

void DeviceLocationProvider::Start() {
  device::LocationService& service = device::Device::Current().location;
  seenFixes_ = service.FixCount();
  service.Start();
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
