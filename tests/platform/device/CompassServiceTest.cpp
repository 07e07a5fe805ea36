// The compass service hands on only headings within a turn, and only while claimed; the sensor
// behind it runs only between a claim and a release.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "platform/device/Compass.h"

namespace platform::device {
namespace {

// The service owns its source, so the reading and the run count live in the test and are reached
// by pointer: the test can change the next reading and still read the count once the service is
// gone.
struct ScriptedCompass : CompassSource {
  std::optional<double>* reading;
  int* running;
  ScriptedCompass(std::optional<double>* r, int* n) : reading(r), running(n) {}
  void Start() override { ++*running; }
  std::optional<double> Poll() override { return *reading; }
  void Stop() override { --*running; }
};

TEST(CompassServiceTest, OnlyHeadingsWithinATurnArePassedOn) {
  struct Case {
    std::optional<double> reading;
    std::optional<double> heading;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::optional<double> reading;
  int running = 0;
  CompassService compass(std::make_unique<ScriptedCompass>(&reading, &running));
  compass.Claim();
  // A full turn folds to 0.0, but 400.0 is refused rather than wrapped to 40. The refused readings
  // follow accepted ones, so they also show that an old heading is dropped, not kept.
  for (const Case& c : {Case{0.0, 0.0}, Case{359.5, 359.5}, Case{360.0, 0.0}, Case{-1.0, std::nullopt},
                        Case{nan, std::nullopt}, Case{400.0, std::nullopt}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.reading ? *c.reading : -999);
    reading = c.reading;
    compass.Poll();
    EXPECT_EQ(compass.Heading(), c.heading);
  }
}

TEST(CompassServiceTest, TheSensorRunsOnlyWhileClaimed) {
  // A valid reading is there from the start, so an empty heading before the claim can only come
  // from the missing claim.
  std::optional<double> reading = 90.0;
  int running = 0;
  {
    CompassService compass(std::make_unique<ScriptedCompass>(&reading, &running));
    compass.Poll();
    EXPECT_EQ(compass.Heading(), std::nullopt) << "no heading before a claim";
    compass.Claim();
    compass.Claim();
    EXPECT_EQ(running, 1) << "a second claim starts nothing more";
    compass.Poll();
    EXPECT_EQ(compass.Heading(), 90.0);
    compass.Release();
    EXPECT_EQ(running, 0);
    EXPECT_EQ(compass.Heading(), std::nullopt) << "a released compass forgets its heading";
    // Claimed again so that the count is 1 when the scope ends; the 0 after it then comes from the
    // destructor.
    compass.Claim();
    EXPECT_EQ(running, 1);
  }
  EXPECT_EQ(running, 0) << "the service releases the sensor as it goes";
}

}  // namespace
}  // namespace platform::device
