#pragma once
// Replays a recorded track as the device's position: each point becomes the fix once the
// replay clock reaches its time. The replay clock is the time passed to Poll, scaled by the
// speed, so tests step time by hand and demos can run a long walk in minutes.
#include "platform/device/LocationSource.h"
#include "platform/device/Track.h"

namespace platform::device {

struct ReplayOptions {
  double speed = 1.0;  // track seconds per second of Poll time; not finite or <= 0: 1
  bool loop = false;   // start over after the last point (1 s later), else hold the last fix
};

class TrackReplaySource : public LocationSource {
 public:
  explicit TrackReplaySource(Track track, ReplayOptions options = {});

  void Start(double now) override;
  SourceReading Poll(double now) override;
  void Stop() override { running_ = false; }

 private:
  Track track_;
  ReplayOptions options_;
  bool running_ = false;
  double startedAt_ = 0.0;
  long long lap_ = -1;
  std::size_t index_ = 0;  // next point to deliver
};

}  // namespace platform::device
