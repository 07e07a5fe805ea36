// The calendar against the reference server: a visit ordered through the backend client shows
// in the calendar of its month, a check-in from its card is accepted, and the month saved as
// a calendar file holds it.
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/SceneNames.h"
#include "app/backend/APIManager.h"
#include "app/calendar/CalenderDataChild.h"
#include "app/calendar/CalenderDateMain.h"
#include "app/calendar/CreatCalender.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/storage/ICalendarFile.h"
#include "server/core/DemoAccount.h"
#include "server/storage/Database.h"
#include "tests/app/account/AccountFixture.h"
#include "tests/platform/storage/ParsedCalendar.h"
#include "tests/server/DemoData.h"

namespace accounttest {

namespace {
const std::string kCalendar = app::names::ScreenPath(app::names::screen::kCalendar) + "/";
}  // namespace

class CalendarAgainstServer : public AppAgainstServer {
 public:
  void LogInAt(const server::testing::PlaceInfo& place) {
    platform::device::LocationFix fix;
    fix.latitude = place.lat;
    fix.longitude = place.lng;
    platform::device::Device::Current().location.SetSource(
        std::make_unique<platform::device::FixedLocationSource>(fix));
    LogInAsDemo();
  }
  server::testing::PlaceInfo Place(const std::string& name) {
    server::Database db;
    EXPECT_TRUE(db.Open(server->Options().dbPath));
    return server::testing::ReadDemoPlace(db, name);
  }
  long long Count(const std::string& sql) {
    server::Database db;
    EXPECT_TRUE(db.Open(server->Options().dbPath));
    server::Statement st = db.Prepare(sql);
    return st.Step() ? st.Int(0) : -1;
  }
};

TEST_F(CalendarAgainstServer, OrderedVisitShowsInItsMonthChecksInAndIsSaved) {
  const auto karnak = Place("Karnak Temple");
  LogInAt(karnak);
  const std::string id = app::UIManager::Instance().UserHistoryData._data.id;

  // Two days ahead at noon: always a slot still to come, perhaps in the next month.
  const std::time_t later = std::time(nullptr) + std::time_t{2} * 24 * 3600;
  std::tm day{};
  localtime_r(&later, &day);
  const int year = day.tm_year + 1900, month = day.tm_mon + 1, dom = day.tm_mday;
  std::string ordered;
  app::APIManager::Instance().OnOrderPlace(
      id, karnak.id, std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(dom), "12:00", "13:00",
      "category", [&](const std::string& body) { ordered = body; });
  ASSERT_TRUE(RunUntil([&] { return !ordered.empty(); }));
  ASSERT_NE(ordered.find(R"("status_code":"1")"), std::string::npos) << ordered;

  // The month's answer is laid out once its message is logged ("3 visits planned").
  auto laidOut = [&] { return log.Contains(" planned") && platform::BackgroundWork::InFlight() == 0; };
  log.Clear();
  Press(std::string(app::names::object::kMapDrawerPath) + "/CalendarButton");
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kCalendar)));
  EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
  ASSERT_TRUE(RunUntil(laidOut));
  auto& calendar = app::CreatCalender::Instance();
  if (calendar._setmonth != std::to_string(month) || calendar._setyear != std::to_string(year)) {
    // The month first, then the year: each change asks again; the last answer is the one shown.
    if (calendar._setmonth != std::to_string(month)) {
      log.Clear();
      At<platform::ui::Dropdown>(std::string(kCalendar) + "Month").SetValue(month - 1);
      ASSERT_TRUE(RunUntil(laidOut));
    }
    if (calendar._setyear != std::to_string(year)) {
      log.Clear();
      Choose(std::string(kCalendar) + "Year", std::to_string(year));
      ASSERT_TRUE(RunUntil(laidOut));
    }
  }
  char dd[16];
  std::snprintf(dd, sizeof dd, "%02d", dom);
  ASSERT_EQ(calendar._dates, std::vector<std::string>{dd});
  auto* group = calendar._instancelist[0].Get()->GetComponent<app::CalenderDateMain>();
  ASSERT_EQ(group->_childDate.size(), 1u);
  auto* card = group->_childDate[0].Get()->GetComponent<app::CalenderDataChild>();
  EXPECT_EQ(card->_Header.Get()->text, "Karnak Temple");
  EXPECT_EQ(card->GooglePlaceID, karnak.id);
  EXPECT_EQ(card->UserID, id);

  // At the place a few minutes into the booked hour, as the calendar check-in requires.
  std::tm slot = day;
  slot.tm_hour = 12;
  slot.tm_min = 5;
  slot.tm_sec = 0;
  slot.tm_isdst = -1;
  MoveServerClock(static_cast<std::int64_t>(std::mktime(&slot) - std::time(nullptr)));
  Internet().Hide();
  ASSERT_TRUE(Press(std::string(kCalendar) + "Days/DayGroup/Cards/Card/CheckInButton"));
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
  EXPECT_NE(InternetText().find("Karnak Temple"), std::string::npos) << InternetText();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM checkins WHERE kind = 'calendar' AND place_id = " + karnak.id), 1);

  // The month saved as a calendar file.
  calendar._exportFolder = server.Folder() / "exports";
  ASSERT_TRUE(Press(std::string(kCalendar) + "ExportButton"));
  char name[64];
  std::snprintf(name, sizeof name, "waymark-%04d-%02d.ics", year, month);
  const auto path = server.Folder() / "exports" / name;
  auto& status = At<platform::ui::Text>(std::string(kCalendar) + "ExportStatus");
  // Written in the background: the label says so once the file is on disk.
  RunUntil([&] { return status.text == "Saved to " + path.string(); });
  ASSERT_EQ(status.text, "Saved to " + path.string());
  const auto parsed = platform::storage::testing::ParseCalendar(platform::storage::testing::ReadFileText(path));
  ASSERT_TRUE(parsed.parsed);
  EXPECT_EQ(parsed.errors, 0);
  ASSERT_EQ(parsed.events.size(), 1u);
  const auto& visit = parsed.events[0];
  EXPECT_EQ(visit.summary, "Karnak Temple");
  EXPECT_NEAR(visit.latitude, karnak.lat, 1e-5);
  EXPECT_NEAR(visit.longitude, karnak.lng, 1e-5);
  EXPECT_EQ(visit.startZone, platform::storage::ICalendarFile::LocalZoneName());
  EXPECT_EQ(parsed.zones, std::vector<std::string>{visit.startZone});
  EXPECT_EQ(visit.start.year, year);
  EXPECT_EQ(visit.start.month, month);
  EXPECT_EQ(visit.start.day, dom);
  EXPECT_EQ(visit.start.hour, 12);
  EXPECT_EQ(visit.end.hour, 13);

  // A folder that cannot be made (a file stands in its way): the label says the month was
  // not saved, and why, instead of a success.
  const auto blocker = server.Folder() / "blocker";
  std::ofstream(blocker) << "x";
  calendar._exportFolder = blocker / "exports";
  ASSERT_TRUE(Press(std::string(kCalendar) + "ExportButton"));
  RunUntil([&] { return status.text.rfind("Not saved: ", 0) == 0; });
  EXPECT_EQ(status.text.rfind("Not saved: ", 0), 0u) << status.text;
  EXPECT_GT(status.text.size(), std::string("Not saved: ").size());
  EXPECT_FALSE(std::filesystem::exists(blocker / "exports" / name));
}

}  // namespace accounttest
