/*
 * Drives the location service with fixed and replayed sources, using made-up poll times, so no
 * test has to wait. Start leaves the service initializing, and the next Poll brings it to running
 * or failed. Later polls pass the current time on to the source, and the fix count grows only when
 * a new position is reported. Replays measure track time from their first poll. The recorded
 * tracks are read from the test data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/device/FixedLocationSource.h"
#include "platform/device/LocationService.h"
#include "platform/device/Track.h"
#include "platform/device/TrackReplaySource.h"

namespace platform::device {
namespace {

// The data folder's path is compiled in, so the tests find it from any working directory.
std::string DataFile(const std::string& name) { return std::string(WM_TEST_DATA_DIR "/") + name; }

// A read error is recorded as a non-fatal failure, because ASSERT macros cannot be used in a
// function that returns a value. The caller then gets an empty track, which makes a replay fail at
// its first poll.
Track WalkTrack() {
  Result<TrackReading> r = ReadTrackFile(DataFile("walk.gpx"));
  EXPECT_TRUE(r) << r.error();
  return r ? std::move(r->track) : Track{};  // points at +0, +5.5, +10, +20 seconds
}

TEST(LocationServiceTest, FixedPositionRunsAfterTheFirstPoll) {
  LocationService service(
      std::make_unique<FixedLocationSource>(LocationFix{-33.8688, 151.2093, 10.0, 5.0, 1709287200.0}));
  EXPECT_EQ(service.Status(), LocationServiceStatus::Stopped);
  service.Start();
  EXPECT_EQ(service.Status(), LocationServiceStatus::Initializing);
  service.Poll(0.0);
  EXPECT_EQ(service.Status(), LocationServiceStatus::Running);
  EXPECT_EQ(service.LastData(), (LocationFix{-33.8688, 151.2093, 10.0, 5.0, 1709287200.0}));
  EXPECT_EQ(service.FixCount(), 1u);
  service.Poll(1.0);
  EXPECT_EQ(service.FixCount(), 1u);  // the same position is not a new one

  service.Stop();
  EXPECT_EQ(service.Status(), LocationServiceStatus::Stopped);
  EXPECT_DOUBLE_EQ(service.LastData().latitude, -33.8688);  // last known position kept
  service.Start();                                          // a restart reports the position again
  service.Poll(2.0);
  EXPECT_EQ(service.Status(), LocationServiceStatus::Running);
  EXPECT_EQ(service.FixCount(), 2u);
}

TEST(LocationServiceTest, FixedPositionWithoutTimeTakesTheSystemClock) {
  // Only latitude and longitude are given, so the timestamp keeps its default and the source has
  // to supply one.
  LocationService service(std::make_unique<FixedLocationSource>(LocationFix{22.3, 70.78}));
  service.Start();
  service.Poll(0.0);
  EXPECT_GT(service.LastData().timestamp, 1.7e9);  // after 2023, seconds since 1970
}

TEST(LocationServiceTest, FailuresEndInFailedWithAReason) {
  // The cases own their sources through unique_ptr, so the loop takes them by non-const reference
  // and moves each source into its service.
  struct Case {
    const char* name;
    bool enabled;
    std::unique_ptr<LocationSource> source;
  };
  // Each row has one reason to fail. The first has a valid position, so only the user's switch can
  // stop it.
  Case cases[] = {
      {"switched off by the user", false, std::make_unique<FixedLocationSource>(LocationFix{1, 2})},
      {"no source", true, nullptr},
      {"invalid fixed position", true,
       std::make_unique<FixedLocationSource>(LocationFix{std::numeric_limits<double>::quiet_NaN(), 2})},
      {"empty track", true, std::make_unique<TrackReplaySource>(Track{})},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocationService service(std::move(c.source));
    service.SetEnabledByUser(c.enabled);
    EXPECT_EQ(service.IsEnabledByUser(), c.enabled);
    service.Start();
    service.Poll(0.0);
    EXPECT_EQ(service.Status(), LocationServiceStatus::Failed);
    EXPECT_FALSE(service.LastError().empty());
    EXPECT_EQ(service.FixCount(), 0u);
    service.Poll(1.0);
    EXPECT_EQ(service.Status(), LocationServiceStatus::Failed);  // stays failed until restarted
  }
}

TEST(LocationServiceTest, ReplayFollowsThePolledTime) {
  LocationService service(std::make_unique<TrackReplaySource>(WalkTrack()));
  service.Start();
  service.Poll(100.0);  // the replay starts at the first poll's time
  ASSERT_EQ(service.Status(), LocationServiceStatus::Running);
  EXPECT_DOUBLE_EQ(service.LastData().latitude, -33.8688);
  struct Step {
    double now;
    std::uint64_t fixes;
    double latitude;
  };
  // Times count from the first poll at 100. At 105.0 the point at +5.5 is not yet due, and at
  // 105.5 it is reported exactly on time. At 150.0 the track is 50 seconds in, past its last point
  // at +20, so the fourth fix arrives and stays.
  constexpr Step kSteps[] = {
      {105.0, 1, -33.8688}, {105.5, 2, -33.8687}, {109.9, 2, -33.8687},
      {110.0, 3, -33.8685}, {150.0, 4, -33.8684}, {500.0, 4, -33.8684},  // holds the last
  };
  for (const Step& s : kSteps) {
    service.Poll(s.now);
    EXPECT_EQ(service.FixCount(), s.fixes) << s.now;
    EXPECT_DOUBLE_EQ(service.LastData().latitude, s.latitude) << s.now;
  }
  EXPECT_EQ(service.Status(), LocationServiceStatus::Running);
}

TEST(LocationServiceTest, ReplaySpeedAndLoop) {
  // Speed multiplies the elapsed poll time: 1 second at speed 10 reaches +10 in the track.
  LocationService fast(std::make_unique<TrackReplaySource>(WalkTrack(), ReplayOptions{.speed = 10.0}));
  fast.Start();
  fast.Poll(0.0);
  fast.Poll(1.0);  // 10 track seconds
  EXPECT_DOUBLE_EQ(fast.LastData().latitude, -33.8685);
  EXPECT_EQ(fast.FixCount(), 2u);  // +5.5 and +10 both passed: only the newer is reported

  LocationService loop(std::make_unique<TrackReplaySource>(WalkTrack(), ReplayOptions{.loop = true}));
  loop.Start();
  loop.Poll(0.0);
  // This jump passes the points at +5.5 and +10 and reports only the last one, so the three polls
  // give three fixes.
  loop.Poll(20.0);
  EXPECT_DOUBLE_EQ(loop.LastData().latitude, -33.8684);
  loop.Poll(21.0);  // the lap is 21 s: the first point again, a lap later in time
  EXPECT_DOUBLE_EQ(loop.LastData().latitude, -33.8688);
  // The timestamp moves on by a whole lap, so time does not run backwards when the track repeats.
  EXPECT_DOUBLE_EQ(loop.LastData().timestamp, 1709287200.0 + 21.0);
  EXPECT_EQ(loop.FixCount(), 3u);

  // Nonsense speeds fall back to real time.
  LocationService odd(std::make_unique<TrackReplaySource>(WalkTrack(), ReplayOptions{.speed = -3}));
  odd.Start();
  odd.Poll(0.0);
  // At normal speed 5.6 seconds is just past the point at +5.5, which gives the second latitude.
  odd.Poll(5.6);
  EXPECT_DOUBLE_EQ(odd.LastData().latitude, -33.8687);
}

TEST(LocationServiceTest, ReplayOfAnNmeaRecording) {
  Result<TrackReading> r = ReadTrackFile(DataFile("receiver.nmea"));
  ASSERT_TRUE(r) << r.error();
  LocationService service(std::make_unique<TrackReplaySource>(std::move(r->track)));
  service.Start();
  service.Poll(0.0);
  service.Poll(3.0);  // 23:59:58 + 3 s = 00:00:01 on the next day
  // 1709337600 is midnight UTC at the start of 2 March 2024, so the expected value also proves
  // that the date rolled over.
  EXPECT_DOUBLE_EQ(service.LastData().timestamp, 1709337601.0);
  EXPECT_DOUBLE_EQ(service.LastData().altitude, -3.5);
}

TEST(LocationServiceTest, StartWhileRunningChangesNothingAndSourcesCanBeSwapped) {
  LocationService service(std::make_unique<TrackReplaySource>(WalkTrack()));
  service.Start();
  service.Poll(0.0);
  service.Poll(6.0);
  service.Start();  // already running: the replay does not restart
  // Had the second Start restarted the replay, this poll would be its new beginning and the
  // latitude would be the first point's, -33.8688.
  service.Poll(7.0);
  EXPECT_DOUBLE_EQ(service.LastData().latitude, -33.8687);

  // Swapping the source stops a running service, so it needs a new Start and Poll before the new
  // position shows.
  service.SetSource(std::make_unique<FixedLocationSource>(LocationFix{30.0444, 31.2357}));
  EXPECT_EQ(service.Status(), LocationServiceStatus::Stopped);
  service.Start();
  service.Poll(8.0);
  EXPECT_DOUBLE_EQ(service.LastData().latitude, 30.0444);
}

}  // namespace
}  // namespace platform::device
