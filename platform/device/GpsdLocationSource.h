#pragma once
// Fixes from a running gpsd through libgps. Background work waits on the daemon's stream and
// hands each fix over under a mutex; Poll only copies it, so the frame never waits on gpsd.
// No daemon (or a lost connection) ends in Failed. Stopping never waits for the stream: the
// work sees the stop within a tenth of a second and closes its connection on its own.
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/device/LocationSource.h"
#include "platform/engine/Task.h"

namespace platform::device {

class GpsdLocationSource : public LocationSource {
 public:
  GpsdLocationSource(std::string host = "localhost", std::string port = "2947");
  ~GpsdLocationSource() override;
  GpsdLocationSource(const GpsdLocationSource&) = delete;
  GpsdLocationSource& operator=(const GpsdLocationSource&) = delete;

  void Start(double now) override;
  SourceReading Poll(double now) override;
  void Stop() override;

 private:
  struct Shared {
    std::mutex mutex;
    LocationServiceStatus status = LocationServiceStatus::Initializing;
    std::optional<LocationFix> fix;  // the newest fix not yet handed to Poll
    std::string error;
  };

  static void Run(const std::string& host, const std::string& port, Shared& shared, const std::stop_token& stop);

  std::string host_;
  std::string port_;
  std::shared_ptr<Shared> shared_;
  Task<void> stream_;
};

}  // namespace platform::device
