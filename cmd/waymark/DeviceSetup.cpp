#include "DeviceSetup.h"

#include <charconv>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "platform/device/CompassSensorProxySource.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/device/GeoClueLocationSource.h"
#include "platform/device/GpsdLocationSource.h"
#include "platform/device/SoundOutput.h"
#include "platform/device/Track.h"
#include "platform/device/TrackReplaySource.h"
#include "platform/engine/Config.h"
#include "platform/engine/Debug.h"
#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GeocoderService.h"
#include "platform/map/LatLonText.h"
#include "platform/map/PhotonGeocoder.h"
#include "platform/storage/Storage.h"

namespace waymark {

using namespace platform::device;

namespace {
// "none" is a device without a source: a null one.
// "auto" is GeoClue where the system bus has it (a Linux phone or desktop), else the fixed
// position in Cairo the desktop has always started with.
platform::Result<std::unique_ptr<LocationSource>> MakeSource(const std::string& text) {
  if (text == "none") return nullptr;
  if (text == "auto") {
    if (!GeoClueLocationSource::Available()) return MakeSource("fixed:30.04784,31.23369");
    platform::Debug::Log("Location: from GeoClue, which runs on this system (--location fixed:LAT,LON to fix it)");
    return MakeSource("geoclue");
  }
  if (text == "geoclue") return std::make_unique<GeoClueLocationSource>();
  if (text.rfind("fixed:", 0) == 0) {
    const auto parsed = platform::map::ParseLatLon(text.substr(6));
    if (!parsed) return platform::Failure("cannot read the position in --location " + text);
    LocationFix fix;
    fix.latitude = parsed->latitude;
    fix.longitude = parsed->longitude;
    fix.horizontalAccuracy = 5;
    return std::make_unique<FixedLocationSource>(fix);
  }
  if (text.rfind("track:", 0) == 0) {
    std::string file = text.substr(6);
    ReplayOptions options;
    if (const auto at = file.rfind('@'); at != std::string::npos) {
      // A speed that is no number ("fast", "-3") would replay at some speed not asked for.
      const platform::ConfigCheck positive =
          platform::ConfigCheck::Decimal(0, std::numeric_limits<double>::infinity(), /*aboveLeast=*/true);
      const std::string speed = file.substr(at + 1);
      if (!positive.accepts(speed))
        return platform::Failure("--location " + text + ": the replay speed takes " + positive.takes + ", not '" +
                                 speed + "'");
      std::from_chars(speed.data(), speed.data() + speed.size(), options.speed);
      file.resize(at);
    }
    auto read = ReadTrackFile(file);
    if (!read) return platform::Failure("cannot replay " + file + ": " + read.error());
    return std::make_unique<TrackReplaySource>(std::move(read->track), options);
  }
  if (text == "gpsd") return std::make_unique<GpsdLocationSource>();
  if (text.rfind("gpsd:", 0) == 0) {
    const std::string rest = text.substr(5);
    const auto colon = rest.find(':');
    return std::make_unique<GpsdLocationSource>(rest.substr(0, colon),
                                                colon == std::string::npos ? "2947" : rest.substr(colon + 1));
  }
  return platform::Failure("unknown --location " + text +
                           " (auto, geoclue, fixed:LAT,LON, track:FILE[@SPEED], gpsd[:HOST:PORT] or none)");
}
}  // namespace

platform::Result<void> SetUpDevice(const DeviceOptions& options) {
  Device& device = Device::Current();
  auto source = MakeSource(options.location);
  if (!source) return platform::Failure(source.error());
  // Without a source the location service never starts, so no position reaches the map
  // and it never asks the backend what is around: say so once, or the map just stays empty.
  if (!*source)
    platform::Debug::Log(
        "Location: no position source (--location none): the device has no position, so the map asks the "
        "server for nothing around; give one with --location fixed:LAT,LON, track:FILE or gpsd");
  device.location.SetSource(std::move(*source));
  device.location.SetEnabledByUser(options.locationEnabled);
  // The camera view claims the compass only while it shows; without one, a drag turns it.
  device.compass.SetSource(std::make_unique<CompassSensorProxySource>());
  device.permissions.SetAnswerSource(PermissionService::FixedAnswers({}, options.permissions == "grant"));
  if (!options.settingsDir.empty()) platform::storage::Storage::UseSettingsFolder(options.settingsDir);
  platform::map::GeocoderService::Use(MakeGeocoder(options.geocoder));
  // Only the form is checked here: the camera is opened when the scanner screen shows, and
  // a missing one is that screen's message, not a reason to refuse starting.
  if (auto camera = CameraService::CheckSetting(options.camera); !camera) return platform::Failure(camera.error());
  device.camera.SetSetting(options.camera);
  // The sounds the build ships next to the binary; the device opens on the first sound.
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error).parent_path();
  SoundOutput::Install(device.feedback, std::make_shared<SoundOutput>(self / "sounds"));
  return {};
}

std::unique_ptr<platform::map::ForwardGeocoder> MakeGeocoder(const std::string& setting) {
  if (setting != "embedded") return std::make_unique<platform::map::PhotonGeocoder>(setting);
  // The gazetteer index the build installs next to the binary.
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error).parent_path();
  return std::make_unique<platform::map::GazetteerGeocoder>(
      (self / platform::map::GazetteerGeocoder::kIndexFileName).string());
}

}  // namespace waymark
