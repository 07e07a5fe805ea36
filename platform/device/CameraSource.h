#pragma once
// Where the scanner's pictures come from: a V4L2 camera, a folder of pictures played as
// frames, or one still picture. Driven from the main thread like a location source: Start,
// then Poll once a frame with the engine's real time in seconds. Poll only hands over what
// background work has made ready, so it never holds up a frame.
#include <optional>
#include <string>

#include "platform/device/CameraFrame.h"

namespace platform::device {

enum class CameraStatus {
  Starting,  // no picture yet
  Running,   // pictures are coming
  Failed,    // for good; the reading's error says why
};

struct CameraReading {
  CameraStatus status = CameraStatus::Starting;
  std::optional<CameraFrame> newFrame;  // set only when this poll brought a frame not seen before
  std::string error;
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  virtual void Start(double now) = 0;
  virtual CameraReading Poll(double now) = 0;
  virtual void Stop() = 0;
  // A camera facing the user shows its picture mirrored, as a mirror would.
  virtual bool Mirrored() const { return false; }
};

}  // namespace platform::device
