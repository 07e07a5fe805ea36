#pragma once
// A real camera through libv4l2, which converts whatever the device sends (MJPEG, YUYV...)
// into RGB. Opening and capturing run as a background service: it keeps only the newest
// frame, under a mutex, and Poll takes it, so a slow frame of the app never queues pictures
// and a slow camera never holds up a frame. Stopping never waits for the device: the work
// sees the stop within a tenth of a second and closes the device on its own.
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/device/CameraSource.h"
#include "platform/engine/Task.h"

namespace platform::device {

class CameraV4l2Source : public CameraSource {
 public:
  static constexpr int kDefaultWidth = 640;
  static constexpr int kDefaultHeight = 480;

  // Fails at once for a path that is no character device; everything else the device may
  // refuse is found out by the capture work and reported by Poll.
  static Result<std::unique_ptr<CameraV4l2Source>> Open(const std::string& device, int width = kDefaultWidth,
                                                        int height = kDefaultHeight);

  CameraV4l2Source(std::string device, int width, int height);
  ~CameraV4l2Source() override;
  CameraV4l2Source(const CameraV4l2Source&) = delete;
  CameraV4l2Source& operator=(const CameraV4l2Source&) = delete;

  void Start(double now) override;
  CameraReading Poll(double now) override;
  void Stop() override;

 private:
  struct Shared {
    std::mutex mutex;
    CameraStatus status = CameraStatus::Starting;
    std::optional<CameraFrame> frame;  // the newest frame not yet handed to Poll
    std::string error;
  };

  static void Run(const std::string& device, int width, int height, Shared& shared, const std::stop_token& stop);

  std::string device_;
  int width_;
  int height_;
  std::shared_ptr<Shared> shared_;
  Task<void> capture_;
};

}  // namespace platform::device
