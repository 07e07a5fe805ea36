// The calendar screen in the boot scene against a loopback server that answers with a fixed
// month: the day groups and their heights, today's colour and the highlight of the next
// visit, the year list, the icons and the check-in a card sends.
#include <gtest/gtest.h>

#include <ctime>
#include <mutex>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/calendar/CalenderDataChild.h"
#include "app/calendar/CalenderDateMain.h"
#include "app/calendar/CreatCalender.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/LocalAt.h"
#include "tests/support/TestHttpServer.h"

namespace {

using testsupport::RecordedRequest;

const std::string kCalendar = app::names::ScreenPath(app::names::screen::kCalendar) + "/";

// One visit as a test writes it. An empty category stands for a map place. The weekday is plain
// text that the screen shows as received: 3 July 2030 is a Wednesday, yet its group reads
// "Monday".
struct Entry {
  std::string id, name, date, start, end, category = "Temples";
  std::string day = "Monday";
};

// The month as the backend answers it: newest first, so the screen turns it round.
std::string Answer(const std::vector<Entry>& newestFirst) {
  std::string list;
  for (const Entry& e : newestFirst) {
    if (!list.empty()) list += ",";
    // The id also builds the place id and the image names, so entry 2 has "p2", own-2.png and
    // cat-2.png, and a check can tell which entry and which image was used. Values are pasted in
    // unescaped and must hold no quotes or backslashes.
    list += R"({"id":")" + e.id + R"(","name":")" + e.name + R"(","place_id":"p)" + e.id +
            R"(","dark_image":"http://127.0.0.1:1/own-)" + e.id + R"(.png","light_image":"","date":")" + e.date +
            R"(","start_time":")" + e.start + R"(","end_time":")" + e.end + R"(","day":")" + e.day +
            R"(","status":"booked","category":{"category_name":")" + e.category +
            R"(","category_dark_image":"http://127.0.0.1:1/cat-)" + e.id + R"(.png","category_light_image":""}})";
  }
  return R"({"status_code":"1","message":"ok","checkin_data":[)" + list + "]}";
}

using testsupport::LocalAt;

// The server's two handlers answer from strings that a test may change between requests. The usual
// order is StartAt, SetAnswer, Open, and then for each further request a press or a new drop-down
// value followed by Settle with the total number of calendar requests so far.
class CalendarScreen : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    // The string is read when the request arrives, so a SetAnswer made before the next press is
    // enough to change the reply.
    server.Post("/api/next_checkins.php", [this](const RecordedRequest&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(calendarAnswer, "application/json");
    });
    server.Post("/api/checkin.php", [this](const RecordedRequest&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(checkinAnswer, "application/json");
    });
    platform::device::LocationFix fix;
    // Both coordinates are exact in binary, so they can be compared as doubles and as sent text
    // without rounding.
    fix.latitude = 25.5;
    fix.longitude = 32.25;
    platform::device::Device::Current().location.SetSource(
        std::make_unique<platform::device::FixedLocationSource>(fix));
  }
  void TearDown() override { AppAgainstStandIn::TearDown(); }

  void SetAnswer(const std::vector<Entry>& entries) {
    std::lock_guard lock(mutex);
    calendarAnswer = Answer(entries);
  }
  void SetCheckinAnswer(std::string body) {
    std::lock_guard lock(mutex);
    checkinAnswer = std::move(body);
  }

  // The app at `now` (local time), logged in, on the map screen.
  void StartAt(platform::Clock::WallTime now) {
    // May be called again within a test to begin anew at another time, as the highlight cases do.
    StartApp(1.0 / 30, [&](platform::Engine& e) { e.clock().SetWallClockStart(now); });
    LogIn();
    Frames(3);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(1.0 / 30);
  }
  // Waits until the server has answered `count` calendar requests in all and the app is idle.
  bool Settle(std::size_t count) {
    // Both conditions are needed. The count is reached as soon as the server has the request,
    // before the app has taken in the answer, and the app is also idle before the request has gone
    // out.
    const bool done = testsupport::RunFramesUntil(
        *engine, [&] { return CalendarRequests().size() >= count && platform::BackgroundWork::InFlight() == 0; }, 60,
        1.0 / 30);
    // The routine that waited on the answer takes it in the next frames.
    Frames(3);
    return done;
  }
  // Opens the calendar from the map screen's drawer and waits for the month to be laid out.
  void Open() {
    // Counted from the requests already recorded, so Open also works after the app has been
    // started a second time.
    const std::size_t before = CalendarRequests().size();
    Press(std::string(app::names::object::kMapDrawerPath) + "/CalendarButton");
    ASSERT_TRUE(Settle(before + 1));
  }
  void Press(const std::string& path) {
    platform::GameObject* o = engine->Find(path);
    // As with any gtest ASSERT in a helper, a failure returns from Press and not from the calling
    // test.
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->GetComponent<platform::ui::Button>()->Press()) << path;
  }
  // Filters the server's whole record, so that check-ins and other requests don't count towards
  // Settle. The last element is the latest request.
  std::vector<RecordedRequest> CalendarRequests() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == "/api/next_checkins.php") out.push_back(r);
    return out;
  }
  std::vector<RecordedRequest> Checkins() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == "/api/checkin.php") out.push_back(r);
    return out;
  }
  app::CreatCalender& Calendar() { return app::CreatCalender::Instance(); }
  // The pointers lead into the objects laid out for the current answer. A new answer replaces the
  // groups, so ask again after each Settle.
  std::vector<app::CalenderDateMain*> Groups() {
    std::vector<app::CalenderDateMain*> out;
    for (auto& g : Calendar()._instancelist) out.push_back(g.Get()->GetComponent<app::CalenderDateMain>());
    return out;
  }
  static std::vector<app::CalenderDataChild*> Cards(app::CalenderDateMain& group) {
    std::vector<app::CalenderDataChild*> out;
    for (auto& c : group._childDate) out.push_back(c.Get()->GetComponent<app::CalenderDataChild>());
    return out;
  }
  // Reads the marker object's own active flag; the button and header colours that change with it
  // are checked separately.
  static bool Highlighted(app::CalenderDataChild& card) { return card._TimeObject.Get()->activeSelf(); }
  platform::ui::Dropdown& Dropdown(const std::string& name) {
    return *engine->Find(kCalendar + name)->GetComponent<platform::ui::Dropdown>();
  }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }

  // Guards the two answers below, which the test writes and the server's handlers read on other
  // threads.
  std::mutex mutex;
  // An empty month by default, so a test may open the calendar without setting an answer first.
  std::string calendarAnswer = Answer({});
  std::string checkinAnswer = R"({"status_code":"1","message":"Checked in"})";
  // Lives as long as the fixture, so lines from several StartAt calls in one test can be checked
  // together at its end.
  platform::Debug::Capture log;
};

TEST_F(CalendarScreen, VisitsAreGroupedByDayInTheOrderOfTheTurnedList) {
  // Today has no visits: no group is today's.
  StartAt(LocalAt(2030, 7, 20, 9, 30));
  SetAnswer({{"3", "Luxor Temple", "2030-07-05", "14:00", "15:00"},
             {"2", "Karnak Temple", "2030-07-03", "12:00", "13:00"},
             {"1", "Valley of the Kings", "2030-07-03", "09:00", "10:00"}});
  // The calendar opens on this month; another month is asked through the drop-down.
  Open();
  const auto sent = CalendarRequests().back();
  // The month is sent unpadded, "7" and not "07".
  EXPECT_EQ(sent.Field("month")->value, "7");
  EXPECT_EQ(sent.Field("year")->value, "2030");
  EXPECT_EQ(sent.Field("place_type")->value, "all");
  EXPECT_EQ(sent.Field("user_id")->value, "7");
  EXPECT_TRUE(log.HasLine("month and Year 7 2030"));
  EXPECT_EQ(engine->Find(std::string(kCalendar) + "ViewDate")->GetComponent<platform::ui::Text>()->text, "July 2030");

  // Days are kept as the two digits cut from the date text. The list comes newest first and is
  // turned round, so 03 stands before 05.
  ASSERT_EQ(Calendar()._dates, (std::vector<std::string>{"03", "05"}));
  ASSERT_EQ(Calendar()._maindatelist.size(), 2u);
  EXPECT_EQ(Calendar()._maindatelist[0]._innerData.size(), 2u);
  EXPECT_EQ(Calendar()._maindatelist[1]._innerData.size(), 1u);
  const auto groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  // One card gives 260, two give 410 and three, further down, 590. The steps are 150 and 180, so
  // the height is not a fixed amount per card.
  EXPECT_EQ(groups[0]->rt.Get()->sizeDelta.y, 410);
  EXPECT_EQ(groups[1]->rt.Get()->sizeDelta.y, 260);
  EXPECT_EQ(groups[0]->_Date.Get()->text, "03");
  EXPECT_EQ(groups[0]->_Day.Get()->text, "Monday");
  const auto first = Cards(*groups[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->_Header.Get()->text, "Valley of the Kings");
  EXPECT_EQ(first[1]->_Header.Get()->text, "Karnak Temple");
  EXPECT_EQ(first[1]->GooglePlaceID, "p2");
  EXPECT_EQ(Cards(*groups[1])[0]->_Header.Get()->text, "Luxor Temple");
  // The groups sit in the list in the same order, and carry the device's position.
  const auto& days = engine->Find(std::string(kCalendar) + "Days")->transform().children();
  // The count also shows that nothing except the two groups sits in the list.
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(&days[0]->gameObject(), &groups[0]->gameObject());
  EXPECT_DOUBLE_EQ(first[0]->_latlong.latitude, 25.5);
  EXPECT_DOUBLE_EQ(first[0]->_latlong.longitude, 32.25);
  EXPECT_TRUE(log.HasLine("Today date -------------Monday"));
  for (auto* g : groups) EXPECT_FALSE(g->_todaybool);

  // Three cards in one group.
  SetAnswer({{"3", "Luxor Temple", "2030-07-03", "14:00", "15:00"},
             {"2", "Karnak Temple", "2030-07-03", "12:00", "13:00"},
             {"1", "Valley of the Kings", "2030-07-03", "09:00", "10:00"}});
  // Asks for the current month again, which fetches the changed answer without touching the
  // drop-downs. It is the second calendar request, hence Settle(2).
  Press(std::string(kCalendar) + "TodayButton");
  ASSERT_TRUE(Settle(2));
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Groups()[0]->rt.Get()->sizeDelta.y, 590);
}

TEST_F(CalendarScreen, NamelessEntriesAreSkippedAndADatelessOneEndsTheList) {
  StartAt(LocalAt(2030, 7, 20, 9, 30));
  // Turned round, the list runs 1, 2, 3, 4. Entry 1 is laid out, entry 2 has no name and is passed
  // over, and entry 3 has no date and ends the list. Entry 4 is complete but is not reached, so
  // day 09 is missing.
  SetAnswer({{"4", "Philae", "2030-07-09", "10:00", "11:00"},
             {"3", "Karnak Temple", "", "12:00", "13:00"},
             {"2", "", "2030-07-04", "12:00", "13:00"},
             {"1", "Luxor Temple", "2030-07-03", "09:00", "10:00"}});
  Open();
  EXPECT_EQ(Calendar()._dates, std::vector<std::string>{"03"});
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Cards(*Groups()[0]).size(), 1u);
}

TEST_F(CalendarScreen, TodaysNextVisitThatHasNotEndedIsHighlighted) {
  struct Case {
    const char* what;
    int hour, minute;
    std::vector<Entry> entries;  // in list order, oldest first
    int highlighted;             // index, or -1 for none
  };
  const std::vector<Entry> two = {{"1", "Luxor Temple", "2030-07-03", "08:00", "09:00"},
                                  {"2", "Karnak Temple", "2030-07-03", "10:00", "11:00"}};
  // A visit stays a candidate until its end, and it need not have begun: at 9:30 the one from
  // 10:00 to 11:00 is highlighted. At 8:30 the first still runs until 9:00 and wins. A start of
  // "null" or times without a colon give no highlight, although 11:00 is still ahead.
  const std::vector<Case> cases = {
      {"before the first ends", 8, 30, two, 0},
      {"between the two", 9, 30, two, 1},
      {"after both", 11, 30, two, -1},
      // Minutes up to ten count as ten: 10:05 reads 1010, past an end of 10:08.
      {"early minutes", 10, 5, {{"1", "Philae", "2030-07-03", "09:00", "10:08"}}, -1},
      {"no start time", 9, 30, {{"1", "Philae", "2030-07-03", "null", "11:00"}}, -1},
      {"times without a colon", 9, 30, {{"1", "Philae", "2030-07-03", "10.00", "11.00"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartAt(LocalAt(2030, 7, 3, c.hour, c.minute));
    // The cases list visits oldest first so that the index matches the card. Answer wants newest
    // first and the screen turns the list round again.
    std::vector<Entry> newestFirst(c.entries.rbegin(), c.entries.rend());
    SetAnswer(newestFirst);
    Open();
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    // Being today depends on the date alone, so the group has today's colour even in the cases
    // where no card is highlighted.
    EXPECT_TRUE(groups[0]->_todaybool);
    EXPECT_EQ(groups[0]->_BackImage.Get()->color, groups[0]->_todayColor);
    const auto cards = Cards(*groups[0]);
    ASSERT_EQ(cards.size(), c.entries.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
      // With -1 no index matches, so all cards are expected to look plain.
      const bool expected = static_cast<int>(i) == c.highlighted;
      EXPECT_EQ(Highlighted(*cards[i]), expected) << i;
      // Compares both ways: the highlighted card must have the colour and the others must not. The
      // marker, the button and the header change together.
      EXPECT_EQ(cards[i]->ButtonImage.Get()->color == cards[i]->ButtonColor, expected) << i;
      EXPECT_EQ(cards[i]->_Header.Get()->color == platform::Color::White(), expected) << i;
    }
    // Set when the group has a highlighted card, and left false when it has none.
    EXPECT_EQ(groups[0]->_Hourset, c.highlighted >= 0);
  }
  // Times are compared as hour and minute run together: 09:00 is 900 and 10:08 is 1008. The
  // device's 10:05 is read as 1010, which is past 1008, so that visit counts as ended three
  // minutes early.
  EXPECT_TRUE(log.HasLine("Start ::900End ::1008cstrat ::1010"));
  EXPECT_TRUE(log.Contains("calendar entry times are not hour:minute: 10.00 11.00"));
}

TEST_F(CalendarScreen, AnotherMonthOrYearIsNeverToday) {
  StartAt(LocalAt(2030, 7, 3, 9, 0));
  Open();
  // The day is 3, the same as today's, so a comparison of the day alone would wrongly mark this
  // group.
  SetAnswer({{"1", "Luxor Temple", "2030-08-03", "10:00", "11:00"}});
  // The drop-down counts from 0 while the request counts from 1, so value 7 is sent as "8".
  Dropdown("Month").SetValue(7);  // August
  ASSERT_TRUE(Settle(2));
  EXPECT_EQ(CalendarRequests().back().Field("month")->value, "8");
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_FALSE(Groups()[0]->_todaybool);
  SetAnswer({{"1", "Luxor Temple", "2031-07-03", "10:00", "11:00"}});
  // Goes back to July so that the year alone differs from today. The server gives the 2031 entry
  // to this request too, so nothing is checked until the year has been changed as well.
  Dropdown("Month").SetValue(6);
  ASSERT_TRUE(Settle(3));
  Dropdown("Year").SelectByText("2031");
  ASSERT_TRUE(Settle(4));
  EXPECT_EQ(CalendarRequests().back().Field("year")->value, "2031");
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_FALSE(Groups()[0]->_todaybool);
  EXPECT_FALSE(Highlighted(*Cards(*Groups()[0])[0]));
}

TEST_F(CalendarScreen, ResetKeepsTheYearListAtItsSpan) {
  StartAt(LocalAt(2030, 7, 3, 9, 0));
  Open();
  // Moves away from the current year first, so that finding 2030 selected at the end is the work
  // of the reset.
  Dropdown("Year").SelectByText("2001");
  ASSERT_TRUE(Settle(2));
  // Pressed twice, so that a list which grew with each reset would show up in the count. Open and
  // the change of year made two requests, so these are the third and fourth.
  for (int i = 0; i < 2; ++i) {
    Press(std::string(kCalendar) + "TodayButton");
    ASSERT_TRUE(Settle(static_cast<std::size_t>(3 + i)));
  }
  auto& years = Dropdown("Year");
  // From 2230 down to 1880, with both ends included, makes 2230 - 1880 + 1 = 351 years, newest
  // first.
  ASSERT_EQ(years.options.size(), 351u);
  EXPECT_EQ(years.options.front().text, "2230");
  EXPECT_EQ(years.options.back().text, "1880");
  EXPECT_EQ(years.SelectedText(), "2030");
  // Index 6 is July, as the list starts with January at 0.
  EXPECT_EQ(Dropdown("Month").value(), 6);
  EXPECT_EQ(CalendarRequests().back().Field("year")->value, "2030");
  EXPECT_TRUE(log.HasLine("Current month and year7 2030"));
  EXPECT_TRUE(log.HasLine("yearvalue2030"));
}

TEST_F(CalendarScreen, IconComesFromTheCategoryOrTheEntry) {
  StartAt(LocalAt(2030, 7, 20, 9, 0));
  // The last value is the category. Left empty, it makes the screen use the entry's own image and
  // treat the visit as a map place.
  Entry own{"2", "Cafe Riche", "2030-07-03", "12:00", "13:00", ""};
  SetAnswer({own, {"1", "Luxor Temple", "2030-07-03", "09:00", "10:00"}});
  Open();
  const auto cards = Cards(*Groups()[0]);
  ASSERT_EQ(cards.size(), 2u);
  // Card 0 is Luxor Temple, since the list is turned round. Its order button is off because the
  // entry has a category, and the cafe's is on.
  EXPECT_FALSE(cards[0]->_orderbutton.Get()->interactable);
  EXPECT_TRUE(cards[1]->_orderbutton.Get()->interactable);
  // The map place's button says what such a place is, rather than doing nothing.
  platform::nav::Popup* dialogue = platform::nav::Popup::Find(app::names::popup::kDialogue);
  ASSERT_TRUE(cards[1]->_orderbutton.Get()->Press());
  ASSERT_TRUE(dialogue->IsShown());
  EXPECT_NE(dialogue->labels().front().find("found on the map"), std::string::npos);
  // The log shows the image chosen for each card: the category's for entry 1, the entry's own for
  // entry 2.
  EXPECT_TRUE(log.HasLine("set icon call............http://127.0.0.1:1/cat-1.png"));
  EXPECT_TRUE(log.HasLine("set icon call............http://127.0.0.1:1/own-2.png"));
}

TEST_F(CalendarScreen, CardChecksInWithTheEntrysPlaceAndTheGroupsPosition) {
  StartAt(LocalAt(2030, 7, 3, 9, 5));
  Entry own{"2", "Cafe Riche", "2030-07-03", "12:00", "13:00", ""};
  SetAnswer({own, {"1", "Luxor Temple", "2030-07-03", "09:00", "10:00"}});
  Open();
  // The device moves after the day was laid out: the card still sends the old position.
  platform::device::LocationFix moved;
  moved.latitude = 1;
  moved.longitude = 2;
  platform::device::Device::Current().location.SetSource(
      std::make_unique<platform::device::FixedLocationSource>(moved));
  // Gives the app frames in which it could pick up the new position. The old one in the requests
  // then shows that the cards keep the position from when they were laid out.
  Frames(5);

  // Success and refusal both show the server's message. Another status ends the check-in without
  // one.
  struct Case {
    std::string answer;
    bool shown;
  };
  const std::vector<Case> cases = {{R"({"status_code":"1","message":"Checked in at Cafe Riche"})", true},
                                   {R"({"status_code":"0","message":"You are too far"})", true},
                                   {R"({"status_code":"2","message":"odd"})", false}};
  const auto cards = Cards(*Groups()[0]);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].answer);
    SetCheckinAnswer(cases[i].answer);
    // The second case leaves the popup shown, and without this the third could not tell that its
    // answer stayed silent.
    Internet().Hide();
    // Alternates between the cards, so the requests come from p1, p2 and p1 again.
    cards[i % 2]->OnCalenderClick();
    // Settle counts calendar requests, so check-ins need their own wait. Case i is done once more
    // than i check-ins have arrived and nothing is in flight.
    ASSERT_TRUE(testsupport::RunFramesUntil(
        *engine, [&] { return Checkins().size() > i && platform::BackgroundWork::InFlight() == 0; }, 60, 1.0 / 30));
    Frames(3);
    EXPECT_EQ(Internet().IsShown(), cases[i].shown);
  }
  const auto checkins = Checkins();
  ASSERT_EQ(checkins.size(), 3u);
  // The entry without a category sends the same as the one with.
  for (std::size_t i = 0; i < 2; ++i) {
    // The first two requests cover both cards. The place goes out as google_place_id, and place_id
    // stays empty whether or not the entry has a category.
    const auto& r = checkins[i];
    EXPECT_EQ(r.Field("qr")->value, "");
    EXPECT_EQ(r.Field("place_id")->value, "");
    EXPECT_EQ(r.Field("google_place_id")->value, i == 0 ? "p1" : "p2");
    EXPECT_EQ(r.Field("user_id")->value, "7");
    EXPECT_EQ(r.Field("lattitude")->value, "25.5");
    EXPECT_EQ(r.Field("longitude")->value, "32.25");
    EXPECT_EQ(r.Field("radius")->value, "100");
    EXPECT_EQ(r.Field("current_date")->value, "2030-07-03");
    // The seconds move on while frames run, so only hour and minute are compared. The length of 8
    // checks that the seconds are there and padded.
    EXPECT_EQ(r.Field("current_time")->value.substr(0, 6), "09:05:");
    EXPECT_EQ(r.Field("current_time")->value.size(), 8u);
  }
  EXPECT_TRUE(log.HasLine("lat ::25.5"));
  EXPECT_TRUE(log.HasLine("Long ::32.25"));
  EXPECT_TRUE(log.HasLine("-----------------------------2030-07-03"));
}

TEST_F(CalendarScreen, RefusalShowsItsMessageAndLeavesTheViewEmpty) {
  StartAt(LocalAt(2030, 7, 3, 9, 0));
  SetAnswer({{"1", "Luxor Temple", "2030-07-03", "09:00", "10:00"}});
  Open();
  // Shows that there was a group to remove, or the empty view after the refusal would prove
  // nothing.
  ASSERT_EQ(Groups().size(), 1u);
  {
    std::lock_guard lock(mutex);
    // Written by hand because Answer builds successful replies only. The lock is the one the
    // handler takes.
    calendarAnswer = R"({"status_code":"0","message":"Please choose a valid year"})";
  }
  Press(std::string(kCalendar) + "TodayButton");
  ASSERT_TRUE(Settle(2));
  EXPECT_TRUE(Groups().empty());
  EXPECT_TRUE(Internet().IsShown());
  EXPECT_EQ(Internet().labels().front(), "Please choose a valid year");
  // The list of groups is already empty here; the scene gets two more frames before its children
  // are counted.
  Frames(2);
  EXPECT_EQ(engine->Find(std::string(kCalendar) + "Days")->transform().childCount(), 0);
}

TEST_F(CalendarScreen, AnEmptyMonthSaysSoAndLeadsToTheSearch) {
  StartAt(LocalAt(2030, 1, 3, 9, 0));
  SetAnswer({});
  Open();
  const std::string empty = std::string(kCalendar) + "EmptyState";
  // Asks about the whole hierarchy, so an active object under a hidden parent would not pass as
  // shown.
  EXPECT_TRUE(engine->Find(empty)->activeInHierarchy());
  // The message names the month being viewed, January from the clock set above.
  EXPECT_EQ(engine->Find(empty + "/Message")->GetComponent<platform::ui::Text>()->text,
            "No visits planned in January. Search a place to book one.");
  // A month with visits shows them, and no empty state.
  SetAnswer({{"1", "Luxor Temple", "2030-01-03", "09:00", "10:00"}});
  Press(std::string(kCalendar) + "TodayButton");
  ASSERT_TRUE(Settle(2));
  EXPECT_EQ(Groups().size(), 1u);
  EXPECT_FALSE(engine->Find(empty)->activeInHierarchy());
  // Its action leads back to the map, where the search is.
  SetAnswer({});
  Press(std::string(kCalendar) + "TodayButton");
  ASSERT_TRUE(Settle(3));
  ASSERT_TRUE(engine->Find(empty)->activeInHierarchy());
  Press(empty + "/ActionButton");
  // Lets the change of screen happen before both screens are checked.
  Frames(2);
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kCalendar))->activeInHierarchy());
}

TEST_F(CalendarScreen, MalformedDateIsShownWithoutADay) {
  StartAt(LocalAt(2030, 7, 3, 9, 0));
  // This is today's date written with slashes. No day can be read from it, so the group has an
  // empty day and is not marked as today, but its card is still laid out. An empty date behaves
  // differently and ends the list.
  SetAnswer({{"1", "Luxor Temple", "2030/07/03", "09:00", "10:00"}});
  Open();
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Calendar()._dates, std::vector<std::string>{""});
  EXPECT_FALSE(Groups()[0]->_todaybool);
  EXPECT_EQ(Cards(*Groups()[0]).size(), 1u);
  EXPECT_TRUE(log.Contains("calendar entry date is not year-month-day: 2030/07/03"));
}

}  // namespace
