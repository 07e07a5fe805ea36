#pragma once
// Fixes from GeoClue, the location service of Linux phones and desktops, on the system bus.
// A stream of its own asks the manager for a client, names the app (GeoClue's configuration
// and the desktop's agent allow or refuse it by that name), asks for the best accuracy, starts
// the client and follows its LocationUpdated signal, reading each new Location object; Poll
// only copies the newest fix under a mutex, so a frame never waits on the bus. A refusal ends
// in Failed saying so, and so does the service leaving the bus; until the first fix (GeoClue
// may wait for its agent, or for a satellite) the source stays Initializing.
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/device/LocationSource.h"
#include "platform/engine/Task.h"

namespace platform::device {

class GeoClueLocationSource : public LocationSource {
 public:
  static constexpr const char* kService = "org.freedesktop.GeoClue2";
  static constexpr const char* kDesktopId = "waymark";

  explicit GeoClueLocationSource(std::string desktopId = kDesktopId);
  ~GeoClueLocationSource() override;
  GeoClueLocationSource(const GeoClueLocationSource&) = delete;
  GeoClueLocationSource& operator=(const GeoClueLocationSource&) = delete;

  void Start(double now) override;
  SourceReading Poll(double now) override;
  void Stop() override;

  // Whether GeoClue runs on this machine's system bus, or the bus can start it. Blocks for a
  // moment at most: for choosing the default source at start-up.
  static bool Available();

 private:
  struct Shared {
    std::mutex mutex;
    LocationServiceStatus status = LocationServiceStatus::Initializing;
    std::optional<LocationFix> fix;  // the newest fix not yet handed to Poll
    std::string error;
  };

  static void Run(const std::string& desktopId, Shared& shared, const std::stop_token& stop);

  std::string desktopId_;
  std::shared_ptr<Shared> shared_;
  Task<void> stream_;
};

}  // namespace platform::device
