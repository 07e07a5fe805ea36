// The calendar file read back with libical, as a desktop calendar imports it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/ICalendarFile.h"
#include "tests/platform/storage/ParsedCalendar.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/ScopedTimeZone.h"

namespace platform::storage {
namespace {

using testing::ParseCalendar;

// The second visit's name holds a comma, a semicolon and quotes, characters that iCalendar text or
// parameters treat specially, so it shows whether escaping survives the round trip.
std::vector<CalendarEvent> TwoVisits() {
  return {
      {"visit-1@test",
       "Karnak Temple",
       "Karnak Temple",
       25.71877,
       32.65727,
       {2030, 6, 16, 12, 0},
       {2030, 6, 16, 13, 0}},
      // A slot written 24:00 to 1:00 is the first hour of the next day.
      {"visit-2@test", "Cafe, Riche; \"old\"", "Cairo", 30.04805, 31.23899, {2030, 6, 16, 24, 0}, {2030, 6, 17, 1, 0}},
  };
}

TEST(ICalendarFileTest, VisitsReadBackWithTheirPlaceSlotAndZone) {
  struct Case {
    const char* zone;
  };
  // A zone the database knows, and one it does not (described by a fixed offset).
  for (const Case& c : {Case{"Europe/Berlin"}, Case{"Waymark/Nowhere"}, Case{"UTC"}}) {
    SCOPED_TRACE(c.zone);
    auto text = ICalendarFile::Render(TwoVisits(), c.zone);
    ASSERT_TRUE(text) << text.error();
    const auto cal = ParseCalendar(*text);
    ASSERT_TRUE(cal.parsed) << *text;
    // The parser carries on past bad lines and only records them, so a parsed calendar can still
    // hold errors.
    EXPECT_EQ(cal.errors, 0) << *text;
    EXPECT_EQ(cal.version, "2.0");
    // Exactly one zone is described however many events use it, and it bears the name passed in,
    // even for UTC and for the unknown zone.
    ASSERT_EQ(cal.zones, std::vector<std::string>{c.zone}) << *text;
    ASSERT_EQ(cal.events.size(), 2u);
    const auto& a = cal.events[0];
    EXPECT_EQ(a.uid, "visit-1@test");
    EXPECT_EQ(a.summary, "Karnak Temple");
    EXPECT_EQ(a.location, "Karnak Temple");
    EXPECT_NEAR(a.latitude, 25.71877, 1e-6);
    EXPECT_NEAR(a.longitude, 32.65727, 1e-6);
    EXPECT_EQ(a.startZone, c.zone);
    EXPECT_EQ(a.endZone, c.zone);
    // The slot's wall time is written as it stands, with no shift to UTC: 12:00 stays 120000 in
    // all three zones, and there is no trailing Z.
    EXPECT_EQ(std::string(icaltime_as_ical_string(a.start)), "20300616T120000");
    EXPECT_EQ(std::string(icaltime_as_ical_string(a.end)), "20300616T130000");
    const auto& b = cal.events[1];
    EXPECT_EQ(b.summary, "Cafe, Riche; \"old\"");  // escaped in the file, whole again when read
    // Hour 24 of 16 June must roll over to 000000 on 17 June; the end, given as 1:00 on the 17th,
    // then lies one hour later.
    EXPECT_EQ(std::string(icaltime_as_ical_string(b.start)), "20300617T000000");
    EXPECT_EQ(std::string(icaltime_as_ical_string(b.end)), "20300617T010000");
  }
}

TEST(ICalendarFileTest, KnownZoneCarriesItsDaylightSavingRules) {
  auto text = ICalendarFile::Render(TwoVisits(), "Europe/Berlin");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("BEGIN:DAYLIGHT"), std::string::npos) << *text;
  EXPECT_NE(text->find("BEGIN:STANDARD"), std::string::npos);
}

TEST(ICalendarFileTest, WriteMakesTheFolderAndReplacesTheFile) {
  testing::TempFolder folder;
  const auto path = folder.path() / "sub" / "visits.ics";
  ASSERT_TRUE(ICalendarFile::Write(path, TwoVisits(), "UTC"));
  EXPECT_EQ(ParseCalendar(testing::ReadFileText(path)).events.size(), 2u);
  // An empty list still makes a valid calendar. Finding no events afterwards shows the two earlier
  // ones were replaced, not added to.
  ASSERT_TRUE(ICalendarFile::Write(path, {}, "UTC"));
  const auto empty = ParseCalendar(testing::ReadFileText(path));
  EXPECT_TRUE(empty.parsed);
  EXPECT_TRUE(empty.events.empty());
  EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryFor(path)));
}

TEST(ICalendarFileTest, FailuresSayWhyAndLeaveNoFile) {
  testing::TempFolder folder;
  const auto blocker = folder.path() / "file";
  // A plain file stands where the parent folder would have to be, so the folder cannot be made and
  // the write must report it.
  std::ofstream(blocker) << "x";
  const auto under = blocker / "visits.ics";
  auto written = ICalendarFile::Write(under, TwoVisits(), "UTC");
  EXPECT_FALSE(written);
  EXPECT_FALSE(written.error().empty());
  // An empty zone name is refused by Render itself, before any file is involved.
  EXPECT_FALSE(ICalendarFile::Render(TwoVisits(), ""));
}

// A zone the database does not know is written as the machine's one offset. POSIX writes
// the offset west of Greenwich, so "<+03>-3" lies three hours east: the sign must come out
// the right way round on any machine, one in UTC too.
TEST(ICalendarFileTest, AFixedOffsetZoneKeepsItsSign) {
  struct Case {
    const char* tz;
    const char* offset;
  };
  testsupport::ScopedTimeZone zone("UTC");
  for (const Case& c : {Case{"<+03>-3", "TZOFFSETTO:+0300"}, Case{"<-05>5", "TZOFFSETTO:-0500"},
                        Case{"<+0530>-5:30", "TZOFFSETTO:+0530"}, Case{"UTC", "TZOFFSETTO:+0000"}}) {
    SCOPED_TRACE(c.tz);
    testsupport::ScopedTimeZone::Set(c.tz);
    const std::string name = ICalendarFile::LocalZoneName();
    EXPECT_EQ(name, c.tz);
    auto text = ICalendarFile::Render(TwoVisits(), name);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(c.offset), std::string::npos) << *text;
  }
}

TEST(ICalendarFileTest, LocalZoneNameFollowsTz) {
  const char* saved = std::getenv("TZ");
  // Copied now because setenv may invalidate the pointer from getenv. After this, saved serves
  // only to tell an unset TZ from one that was set.
  const std::string keep = saved ? saved : "";
  setenv("TZ", ":/usr/share/zoneinfo/Africa/Cairo", 1);
  // For a path into the zoneinfo tree, the name is the part after that folder.
  EXPECT_EQ(ICalendarFile::LocalZoneName(), "Africa/Cairo");
  setenv("TZ", "Asia/Tokyo", 1);
  EXPECT_EQ(ICalendarFile::LocalZoneName(), "Asia/Tokyo");
  // An unset TZ must be unset again: an empty value is not the same thing to the C library. Later
  // tests share this environment.
  if (saved)
    setenv("TZ", keep.c_str(), 1);
  else
    unsetenv("TZ");
  EXPECT_FALSE(ICalendarFile::LocalZoneName().empty());
}

}  // namespace
}  // namespace platform::storage
