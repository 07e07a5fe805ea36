#pragma once
// Sets up the desktop's stand-ins for the phone: where the position comes from, whether the
// user's location switch is on, how permission prompts are answered, and where the settings
// are kept. All from settings, so a scenario run never touches the user's own files.
#include <string>

#include "platform/engine/Result.h"

namespace waymark {

struct DeviceOptions {
  std::string location = "fixed:30.04784,31.23369";  // fixed:LAT,LON | track:FILE[@SPEED] | gpsd[:HOST:PORT] | none
  bool locationEnabled = true;
  std::string permissions = "grant";  // grant | deny
  std::string settingsDir;            // empty: the user's config folder
};

// Fails, saying why, for a location text it cannot use.
platform::Result<void> SetUpDevice(const DeviceOptions& options);

}  // namespace waymark
