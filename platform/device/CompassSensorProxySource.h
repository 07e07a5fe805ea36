#pragma once
// The compass that iio-sensor-proxy serves on the system bus (as on Linux phones): a stream of
// its own claims it, reads the heading and follows its changes; Poll only copies the newest
// one under a mutex, so a frame never waits on the bus. The proxy missing, the device having
// no compass, the claim refused (the bus's policy may keep the compass for GeoClue alone) or
// the proxy leaving the bus all mean no heading, and the reason is logged once.
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/device/Compass.h"
#include "platform/engine/Task.h"

namespace platform::device {

class CompassSensorProxySource : public CompassSource {
 public:
  static constexpr const char* kService = "net.hadess.SensorProxy";

  CompassSensorProxySource() = default;
  ~CompassSensorProxySource() override;
  CompassSensorProxySource(const CompassSensorProxySource&) = delete;
  CompassSensorProxySource& operator=(const CompassSensorProxySource&) = delete;

  void Start() override;
  std::optional<double> Poll() override;
  void Stop() override;

  // Why there is no heading, once the stream has given up (empty while it runs or claims).
  std::string Problem() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::optional<double> heading;
    std::string problem;
  };

  static void Run(Shared& shared, const std::stop_token& stop);

  std::shared_ptr<Shared> shared_;
  Task<void> stream_;
};

}  // namespace platform::device
