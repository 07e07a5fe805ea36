/*
 * Maps poll time to a position in the track and hands out points as they come due. Start resets
 * the clock and position; each Poll scales the time since then, splits it into lap and remainder
 * when looping, and moves index_ past the points already reached.
 */
#include "platform/device/TrackReplaySource.h"

#include <cmath>
#include <utility>

namespace platform::device {

TrackReplaySource::TrackReplaySource(Track track, ReplayOptions options) : track_(std::move(track)), options_(options) {
  if (!std::isfinite(options_.speed) || options_.speed <= 0.0) options_.speed = 1.0;
}

void TrackReplaySource::Start(double now) {
  running_ = true;
  startedAt_ = now;
  lap_ = -1;
  index_ = 0;
}

SourceReading TrackReplaySource::Poll(double now) {
  if (!running_) return {LocationServiceStatus::Stopped, std::nullopt, {}};
  if (track_.points.empty()) return {LocationServiceStatus::Failed, std::nullopt, "track has no points"};
  const std::vector<LocationFix>& points = track_.points;
  const double first = points.front().timestamp;
  // The extra second separates laps and keeps the period above zero. Points at 100, 101 and 102
  // give 3, so 7 elapsed seconds are lap 2 with 1 left: track time 101, reported as 107.
  const double period = points.back().timestamp - first + 1.0;
  double elapsed = (now - startedAt_) * options_.speed;
  if (!std::isfinite(elapsed) || elapsed < 0.0) elapsed = 0.0;

  long long lap = 0;
  if (options_.loop) {
    lap = static_cast<long long>(std::floor(elapsed / period));
    elapsed -= static_cast<double>(lap) * period;
  }
  if (lap != lap_) {  // a new lap replays from the first point
    lap_ = lap;
    index_ = 0;
  }
  const double trackTime = first + elapsed;
  std::size_t next = index_;
  while (next < points.size() && points[next].timestamp <= trackTime) ++next;

  SourceReading reading{index_ == 0 && next == 0 ? LocationServiceStatus::Initializing : LocationServiceStatus::Running,
                        std::nullopt,
                        {}};
  // When several points came due since the last poll, only the latest is delivered.
  if (next > index_) {
    LocationFix fix = points[next - 1];
    fix.timestamp += static_cast<double>(lap) * period;  // later laps stay later in time
    reading.newFix = fix;
    index_ = next;
    reading.status = LocationServiceStatus::Running;
  }
  return reading;
}

}  // namespace platform::device
