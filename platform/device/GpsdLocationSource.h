#pragma once
// Fixes from a running gpsd through libgps. A worker thread waits on the daemon's stream and
// hands each fix over under a mutex; Poll only copies it, so the frame never waits on gpsd.
// No daemon (or a lost connection) ends in Failed.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/device/LocationSource.h"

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

  static void Run(std::string host, std::string port, std::shared_ptr<Shared> shared,
                  std::shared_ptr<std::atomic<bool>> stop);

  std::string host_;
  std::string port_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread worker_;
  bool running_ = false;
};

}  // namespace platform::device
