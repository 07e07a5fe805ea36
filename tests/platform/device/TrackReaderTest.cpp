#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/device/GpxTrackReader.h"
#include "platform/device/NmeaTrackReader.h"
#include "platform/device/Track.h"

namespace platform::device {
namespace {

// The data folder's path is compiled in, so the tests find it from any working directory.
std::string DataFile(const std::string& name) { return std::string(WM_TEST_DATA_DIR "/") + name; }

constexpr double kT0 = 1709287200.0;  // 2024-03-01T10:00:00Z

TEST(GpxTrackReaderTest, ReadsTrackPointsAndSkipsBadOnes) {
  const Result<TrackReading> r = ReadTrackFile(DataFile("walk.gpx"));
  ASSERT_TRUE(r) << r.error();
  // Bad latitude text, a latitude beyond the pole and an elevation that is no number.
  EXPECT_EQ(r->skipped, 3u);
  ASSERT_EQ(r->track.points.size(), 4u);
  EXPECT_TRUE(r->track.timed);
  const LocationFix& first = r->track.points[0];
  EXPECT_DOUBLE_EQ(first.latitude, -33.8688);  // decimal text, exact conversion
  EXPECT_DOUBLE_EQ(first.longitude, 151.2093);
  EXPECT_DOUBLE_EQ(first.altitude, 12.5);
  EXPECT_DOUBLE_EQ(first.horizontalAccuracy, 1.2 * kNominalRangeErrorMeters);
  EXPECT_DOUBLE_EQ(first.timestamp, kT0);
  EXPECT_DOUBLE_EQ(r->track.points[1].timestamp, kT0 + 5.5);     // fractional seconds
  EXPECT_DOUBLE_EQ(r->track.points[1].horizontalAccuracy, 0.0);  // no hdop: unknown
  // "+11:00" offsets are applied; nested elements of the same name do not count.
  EXPECT_DOUBLE_EQ(r->track.points[2].timestamp, kT0 + 10);
  EXPECT_DOUBLE_EQ(r->track.points[2].altitude, 14.0);
  EXPECT_DOUBLE_EQ(r->track.points[3].timestamp, kT0 + 20);
}

TEST(GpxTrackReaderTest, UntimedTrackWithPrefixedNamesGetsOneSecondSteps) {
  const Result<TrackReading> r = ReadTrackFile(DataFile("untimed.gpx"));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->track.points.size(), 3u);
  EXPECT_FALSE(r->track.timed);
  EXPECT_DOUBLE_EQ(r->track.points[2].timestamp, 2.0);
  EXPECT_DOUBLE_EQ(r->track.points[1].latitude, 30.0450);
}

TEST(GpxTrackReaderTest, FaultsAreErrorValuesThatSayWhatAndWhere) {
  struct Case {
    const char* what;
    Result<TrackReading> read;
    std::string error;  // the start of the error text
  };
  const Case kCases[] = {
      {"cut off", ReadTrackFile(DataFile("truncated.gpx")), "line "},
      {"no usable point", ReadTrackFile(DataFile("no_points.gpx")), "no usable track point"},
      {"missing", ReadTrackFile(DataFile("missing.gpx")), "cannot open " + DataFile("missing.gpx")},
      {"other text", ReadTrackText("lat,lon\n1,2\n"), "neither GPX nor NMEA"},
      {"empty", ReadTrackText(""), "neither GPX nor NMEA"},
      {"unclosed element", ReadTrackText("<gpx><trk><trkpt lat='1' lon='2'></trk></gpx>"), "line 1: "},
  };
  for (const Case& c : kCases) {
    EXPECT_FALSE(c.read) << c.what;
    EXPECT_EQ(c.read.error().substr(0, c.error.size()), c.error) << c.what << ": " << c.read.error();
  }
}

TEST(GpxTrackReaderTest, ExternalEntitiesAreNeverLoaded) {
  const Result<TrackReading> r = ReadTrackFile(DataFile("entities.gpx"));
  ASSERT_TRUE(r) << r.error();
  // The elevation that referred to a local file stays empty, so that point is refused.
  for (const LocationFix& p : r->track.points) EXPECT_DOUBLE_EQ(p.altitude, 0.0);
  ASSERT_EQ(r->track.points.size(), 1u);
  EXPECT_DOUBLE_EQ(r->track.points[0].latitude, 22.4);
}

TEST(GpxTrackReaderTest, ParsesTimes) {
  struct Case {
    const char* text;
    double expected;  // seconds from kT0; NaN: refused
  };
  const double kNo = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {"2024-03-01T10:00:00Z", 0},       {"2024-03-01T10:00:00", 0},        {"2024-03-01t10:00:00z", 0},
      {"2024-03-01T12:30:00+02:30", 0},  {"2024-03-01T05:00:00-05:00", 0},  {" 2024-03-01T10:00:00.25Z ", 0.25},
      {"2024-02-30T10:00:00Z", kNo},     {"2024-03-01T24:00:00Z", kNo},     {"2024-03-01 10:00:00Z", kNo},
      {"2024-03-01T10:00:00.Z", kNo},    {"2024-03-01T10:00:00+0200", kNo}, {"yesterday", kNo},
      {"2024-03-01T10:00:00Zjunk", kNo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto t = GpxTrackReader::ParseTime(c.text);
    if (std::isnan(c.expected)) {
      EXPECT_FALSE(t.has_value());
    } else {
      ASSERT_TRUE(t.has_value());
      EXPECT_NEAR(*t, kT0 + c.expected, 1e-6);  // seconds
    }
  }
}

TEST(NmeaTrackReaderTest, ReadsReceiverOutputAndCountsWhatItRefused) {
  const Result<TrackReading> r = ReadTrackFile(DataFile("receiver.nmea"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->badChecksum, 2u);  // a wrong checksum, and "*" without one
  EXPECT_EQ(r->noFix, 2u);        // GGA quality 0, RMC status V
  EXPECT_EQ(r->skipped, 3u);      // no "$", too few fields, 60 minutes
  ASSERT_EQ(r->track.points.size(), 4u);

  // 23:59:58 on 1 March 2024: GGA and RMC merged into one fix.
  const LocationFix& a = r->track.points[0];
  EXPECT_NEAR(a.latitude, -33.8688, 1e-9);  // degrees: 33 deg 52.128 min south
  EXPECT_NEAR(a.longitude, 151.2093, 1e-9);
  EXPECT_DOUBLE_EQ(a.altitude, 25.0);
  EXPECT_DOUBLE_EQ(a.horizontalAccuracy, 0.9 * kNominalRangeErrorMeters);
  EXPECT_DOUBLE_EQ(a.timestamp, 1709337598.0);
  // 23:59:59: the GGA failed its checksum, so the fix is the RMC's alone (no altitude).
  const LocationFix& b = r->track.points[1];
  EXPECT_DOUBLE_EQ(b.timestamp, 1709337599.0);
  EXPECT_DOUBLE_EQ(b.altitude, 0.0);
  EXPECT_NEAR(b.latitude, -(33 + 52.13 / 60), 1e-9);
  // 00:00:01 on 2 March, from another talker (GN); negative altitude.
  const LocationFix& c = r->track.points[2];
  EXPECT_DOUBLE_EQ(c.timestamp, 1709337601.0);
  EXPECT_DOUBLE_EQ(c.altitude, -3.5);
  // 00:00:04, GGA only: takes the date before it. North and west.
  const LocationFix& d = r->track.points[3];
  EXPECT_DOUBLE_EQ(d.timestamp, 1709337604.0);
  EXPECT_NEAR(d.latitude, 48 + 7.038 / 60, 1e-9);
  EXPECT_NEAR(d.longitude, -(11 + 31.0 / 60), 1e-9);
}

TEST(NmeaTrackReaderTest, GgaOnlyStreamPassesMidnight) {
  const Result<TrackReading> r = ReadTrackFile(DataFile("gga_only.nmea"));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->track.points.size(), 3u);
  // No date anywhere: day 0, and the next day after midnight, so time keeps going forward.
  EXPECT_DOUBLE_EQ(r->track.points[0].timestamp, 86398.0);
  EXPECT_DOUBLE_EQ(r->track.points[1].timestamp, 86399.5);
  EXPECT_DOUBLE_EQ(r->track.points[2].timestamp, 86400.5);
}

TEST(NmeaTrackReaderTest, Checksums) {
  struct Case {
    const char* sentence;
    bool ok;
  };
  constexpr Case kCases[] = {
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*7A", true},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*7a", true},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*7B", false},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A", false},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*7", false},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*7AX", false},
      {"$GPRMC,235959.00,A,3352.1300,S,15112.5600,E,0.5,90.0,010324,,,A*ZZ", false},
      {"GPRMC*00", false},
      {"$*00", true},
  };
  for (const Case& c : kCases) EXPECT_EQ(NmeaTrackReader::ChecksumMatches(c.sentence), c.ok) << c.sentence;
}

TEST(NmeaTrackReaderTest, Coordinates) {
  struct Case {
    const char* value;
    const char* hemisphere;
    double expected;  // NaN: refused
  };
  const double kNo = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {"4807.038", "N", 48.1173},
      {"4807.038", "S", -48.1173},
      {"01131.000", "E", 11.516666666666667},
      {"01131.000", "W", -11.516666666666667},
      {"0000.000", "N", 0.0},
      {"9000.000", "N", 90.0},
      {"18000.0", "W", -180.0},
      {"9000.001", "N", kNo},
      {"18000.1", "E", kNo},
      {"4860.000", "N", kNo},
      {"4807.038", "X", kNo},
      {"4807.038", "", kNo},
      {"-4807.038", "N", kNo},
      {"48o7.038", "N", kNo},
      {"", "N", kNo},
      {"48.07.038", "N", kNo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.value << " " << c.hemisphere);
    const auto v = NmeaTrackReader::ParseCoordinate(c.value, c.hemisphere);
    if (std::isnan(c.expected)) {
      EXPECT_FALSE(v.has_value());
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_NEAR(*v, c.expected, 1e-12);  // degrees
    }
  }
}

TEST(NmeaTrackReaderTest, NothingButNoFixIsNoTrack) {
  const Result<TrackReading> r =
      NmeaTrackReader::Read("$GPGGA,000000.00,,,,,0,00,99.9,,M,,M,,*5F\n$GPRMC,000000.00,V,,,,,,,020324,,,N*7A\n");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error(), "no sentence with a fix");
}

}  // namespace
}  // namespace platform::device
