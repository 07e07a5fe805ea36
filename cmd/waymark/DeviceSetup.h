#pragma once
// Sets up the desktop's stand-ins for the phone: where the position comes from, whether the
// user's location switch is on, how permission prompts are answered, where the settings
// are kept and which camera the scanner looks through. All from settings, so a scenario run never touches the user's
// own files.
#include <memory>
#include <string>

#include "platform/device/CameraService.h"
#include "platform/engine/Result.h"
#include "platform/map/Geocoder.h"

namespace waymark {

struct DeviceOptions {
  // auto (geoclue where it runs, else a fixed position) | geoclue | fixed:LAT,LON | track:FILE[@SPEED] |
  // gpsd[:HOST:PORT] | none
  std::string location = "auto";
  bool locationEnabled = true;
  std::string permissions = "grant";                                      // grant | deny
  std::string settingsDir;                                                // empty: the user's config folder
  std::string geocoder = "embedded";                                      // embedded | a Photon-form service's URL
  std::string camera = platform::device::CameraService::kDefaultSetting;  // v4l2:DEV | folder:DIR[@FPS] | image:FILE
};

// The forward geocoder a setting names: "embedded" is the gazetteer index installed next to
// the executable, anything else the URL of a service answering in Photon's form.
std::unique_ptr<platform::map::ForwardGeocoder> MakeGeocoder(const std::string& setting);

// Fails, saying why, for a location text it cannot use.
platform::Result<void> SetUpDevice(const DeviceOptions& options);

}  // namespace waymark
