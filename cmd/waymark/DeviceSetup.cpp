#include "DeviceSetup.h"

#include <memory>

#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/device/GpsdLocationSource.h"
#include "platform/device/Track.h"
#include "platform/device/TrackReplaySource.h"
#include "platform/engine/Debug.h"
#include "platform/map/LatLonText.h"
#include "platform/storage/Storage.h"

namespace waymark {

using namespace platform::device;

namespace {
std::unique_ptr<LocationSource> MakeSource(const std::string& text, std::string& error) {
  if (text == "none") return nullptr;
  if (text.rfind("fixed:", 0) == 0) {
    const auto parsed = platform::map::ParseLatLon(text.substr(6));
    if (!parsed.ok()) {
      error = "cannot read the position in --location " + text;
      return nullptr;
    }
    LocationFix fix;
    fix.latitude = parsed.value.latitude;
    fix.longitude = parsed.value.longitude;
    fix.horizontalAccuracy = 5;
    return std::make_unique<FixedLocationSource>(fix);
  }
  if (text.rfind("track:", 0) == 0) {
    std::string file = text.substr(6);
    ReplayOptions options;
    if (const auto at = file.rfind('@'); at != std::string::npos) {
      options.speed = std::atof(file.c_str() + at + 1);
      file.resize(at);
    }
    auto read = ReadTrackFile(file);
    if (!read.ok()) {
      error = "cannot replay " + file + ": " + read.detail;
      return nullptr;
    }
    return std::make_unique<TrackReplaySource>(std::move(read.track), options);
  }
  if (text == "gpsd") return std::make_unique<GpsdLocationSource>();
  if (text.rfind("gpsd:", 0) == 0) {
    const std::string rest = text.substr(5);
    const auto colon = rest.find(':');
    return std::make_unique<GpsdLocationSource>(rest.substr(0, colon),
                                                colon == std::string::npos ? "2947" : rest.substr(colon + 1));
  }
  error = "unknown --location " + text + " (fixed:LAT,LON, track:FILE[@SPEED], gpsd[:HOST:PORT] or none)";
  return nullptr;
}
}  // namespace

bool SetUpDevice(const DeviceOptions& options, std::string& error) {
  Device& device = Device::Current();
  auto source = MakeSource(options.location, error);
  if (!error.empty()) return false;
  // Without a source the location service never starts, so no position reaches the map
  // and it never asks the backend what is around: say so once, or the map just stays empty.
  if (!source)
    platform::Debug::Log(
        "Location: no position source (--location none): the device has no position, so the map asks the "
        "server for nothing around; give one with --location fixed:LAT,LON, track:FILE or gpsd");
  device.location.SetSource(std::move(source));
  device.location.SetEnabledByUser(options.locationEnabled);
  device.permissions.SetAnswerSource(PermissionService::FixedAnswers({}, options.permissions == "grant"));
  if (!options.settingsDir.empty()) platform::storage::Storage::UseSettingsFolder(options.settingsDir);
  return true;
}

}  // namespace waymark
