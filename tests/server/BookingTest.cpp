// Slot availability with busy signs, orders, and the calendar of planned visits.
#include <cstdio>

#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

// Follows a visit from the question whether a slot is free, through the order, to the calendar and
// the check-in. Slot builds the form fields that slotavailable.php and placeorder.php share, and
// Order adds the type and posts them. SetUp gives each test an account and a place, and what a
// request may do depends on the fixture's clock, which tests move with SetNow or AdvanceDays.
// Orders stay in the database for the rest of a test, so earlier bookings affect later answers,
// both through held slots and through daily quotas.
class BookingTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();  // the clock stands at Saturday 2030-06-15 10:20
    // A skip in the base SetUp returns from that function only. Without this check Register and
    // Place would run on a fixture that was not set up.
    if (IsSkipped()) return;
    user_ = Register("booker@example.com");
    karnak_ = Place("Karnak Temple");
  }
  Fields Slot(const std::string& user, const std::string& date, const std::string& start, const std::string& end) {
    return Fields{
        {"user_id", user}, {"place_id", karnak_.id}, {"date", date}, {"start_time", start}, {"end_time", end}};
  }
  // The user is a parameter because some tests book for several accounts. The default type suits
  // Karnak, a place with a category; places from google_place.php are ordered with the type
  // "google_place" instead.
  JsonDocument Order(const std::string& user, const std::string& date, const std::string& start, const std::string& end,
                     const std::string& type = "category") {
    Fields fields = Slot(user, date, start, end);
    fields.emplace_back("type", type);
    return Post("placeorder.php", fields);
  }
  std::string user_;
  PlaceInfo karnak_;
};

TEST_F(BookingTest, AvailabilityListsTheHourBeforeAndThreeAfterWithBusySigns) {
  // Bookings by others overlapping 13:00-14:00: two at 13:00 and one at 12:30.
  for (int i = 0; i < 3; ++i) {
    // Each booking needs an account of its own: one account cannot hold two overlapping slots at
    // the same place. The second loop goes on counting at 3, so no address is registered twice.
    std::string other = Register("other" + std::to_string(i) + "@example.com");
    ASSERT_EQ(Order(other, "2030-6-15", i == 2 ? "12:30" : "13:00", i == 2 ? "13:30" : "14:00")["status_code"], "1");
  }
  for (int i = 3; i < 9; ++i) {
    std::string other = Register("other" + std::to_string(i) + "@example.com");
    ASSERT_EQ(Order(other, "2030-6-15", "15:00", "16:00")["status_code"], "1");
  }
  // user_ has booked nothing here, which matters because asking about a slot one already holds is
  // refused.
  JsonDocument answer = Post("slotavailable.php", Slot(user_, "2030-6-15", "12:00", "13:00"));
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  EXPECT_EQ(answer["first_slot"], "11:00-12:00");
  EXPECT_EQ(answer["current_slot"], "12:00-13:00");
  EXPECT_EQ(answer["second_slot"], "13:00-14:00");
  EXPECT_EQ(answer["third_slot"], "14:00-15:00");
  EXPECT_EQ(answer["fourth_slot"], "15:00-16:00");
  EXPECT_EQ(answer["first_slot_sign"], "green");
  EXPECT_EQ(answer["current_slot_sign"], "green");  // the 12:30 booking alone
  EXPECT_EQ(answer["second_slot_sign"], "blue");    // three overlapping bookings
  // Slots that only touch do not overlap. The bookings before this one end at 14:00 at the latest
  // and the six others start at 15:00, so nothing counts for 14:00-15:00.
  EXPECT_EQ(answer["third_slot_sign"], "green");
  EXPECT_EQ(answer["fourth_slot_sign"], "red");  // six
}

TEST_F(BookingTest, SlotTextsFollowThePhonesOneToTwentyFourHours) {
  // Hour 24 is the one after midnight, so 24:30 to 1:30 is a slot of one hour although its end
  // looks smaller than its start. One hour earlier is 23:30-24:30, and the answer keeps to the
  // same notation instead of writing 00:30.
  JsonDocument answer = Post("slotavailable.php", Slot(user_, "2030-6-15", "24:30", "1:30"));
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  EXPECT_EQ(answer["current_slot"], "24:30-1:30");
  EXPECT_EQ(answer["first_slot"], "23:30-24:30");
}

// The phone's hour 24 lies after the date's midnight; on the calendar's last day it would
// land on a date no four-digit year can write.
TEST_F(BookingTest, SlotsStayOnTheCalendar) {
  struct Case {
    const char* date;
    const char* start;
    const char* end;
    const char* status;
  };
  // Only the start decides the date. On the last day 24:00 would begin on the first day of the
  // year 10000 and is refused, while 23:30 begins in time and may end after midnight. The same
  // 24:30 passes on an ordinary day, so the hour itself is not what is refused. Hour 25 and minute
  // 60 do not exist on any day.
  const Case cases[] = {
      {"9999-12-31", "24:59", "1:59", "0"}, {"9999-12-31", "24:00", "1:00", "0"}, {"9999-12-31", "23:30", "24:30", "1"},
      {"2030-6-15", "25:00", "2:00", "0"},  {"2030-6-15", "12:60", "13:60", "0"}, {"2030-6-15", "24:30", "1:30", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.start);
    EXPECT_EQ(Post("slotavailable.php", Slot(user_, c.date, c.start, c.end))["status_code"], c.status);
  }
  ASSERT_EQ(Order(user_, "9999-12-31", "23:30", "24:30")["status_code"], "1");
  // The order is stored under the day its slot starts on, even though the slot ends after
  // midnight.
  Statement st = Db().Prepare("SELECT MAX(date) FROM orders");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Text(0), "9999-12-31");
}

TEST_F(BookingTest, OrderRefusesPastSlotsAndSlotsAlreadyHeld) {
  EXPECT_EQ(Order(user_, "2030-6-14", "18:00", "19:00")["status_code"], "0");
  // The clock stands at 10:20, so this slot is over, and the 10:00 slot below began 20 minutes
  // ago, too long to be booked still. The one at 11:00 is the first full hour left.
  EXPECT_EQ(Order(user_, "2030-6-15", "9:00", "10:00")["status_code"], "0");
  EXPECT_EQ(Post("slotavailable.php", Slot(user_, "2030-6-15", "10:00", "11:00"))["status_code"], "0");
  ASSERT_EQ(Order(user_, "2030-6-15", "11:00", "12:00")["status_code"], "1");
  JsonDocument again = Order(user_, "2030-6-15", "11:00", "12:00");
  EXPECT_EQ(again["status_code"], "0");
  EXPECT_EQ(again["message"], "You have already booked this time slot");
  EXPECT_EQ(Order(user_, "2030-6-15", "11:30", "12:30")["status_code"], "0");  // overlaps the held hour
  EXPECT_EQ(Post("slotavailable.php", Slot(user_, "2030-6-15", "11:00", "12:00"))["status_code"], "0");
  // Starts at the very minute the held slot ends. An end counts as outside the slot, so the two do
  // not collide, whereas 11:30-12:30 above shares half an hour with it.
  EXPECT_EQ(Order(user_, "2030-6-15", "12:00", "13:00")["status_code"], "1");
  EXPECT_EQ(Order(user_, "2030-2-30", "12:00", "13:00")["status_code"], "0");  // no such day
}

// A slot that began a moment ago can still be booked, for five minutes and not one more.
TEST_F(BookingTest, ASlotThatHasJustBegunIsBookableForFiveMinutes) {
  struct Case {
    int minute;  // the clock's minute past 14:00
    const char* status;
  };
  // Minutes 5 and 6 mark the edge: the fifth minute still counts, the sixth does not.
  for (const Case& c : {Case{0, "1"}, Case{4, "1"}, Case{5, "1"}, Case{6, "0"}, Case{29, "0"}}) {
    SCOPED_TRACE(c.minute);
    SetNow(2030, 6, 15, 14, c.minute);
    // Asking for a slot does not book it. If it did, the second round would be refused, since
    // user_ would hold the slot already.
    EXPECT_EQ(Post("slotavailable.php", Slot(user_, "2030-6-15", "14:00", "15:00"))["status_code"], c.status);
  }
}

TEST_F(BookingTest, OrdersAppearInTheCalendarOfTheirMonth) {
  ASSERT_EQ(Order(user_, "2030-6-20", "9:30", "10:30")["status_code"], "1");
  ASSERT_EQ(Order(user_, "2030-6-15", "24:00", "1:00")["status_code"], "1");  // midnight: the 16th
  ASSERT_EQ(Order(user_, "2030-7-1", "9:00", "10:00")["status_code"], "1");
  // Hour 24 moves the start to the next day and here to the next month too, so this order must be
  // absent from June and present in July.
  ASSERT_EQ(Order(user_, "2030-6-30", "24:00", "1:00")["status_code"], "1");  // midnight: July's first
  JsonDocument june =
      Post("next_checkins.php", {{"user_id", user_}, {"month", "6"}, {"year", "2030"}, {"place_type", "all"}});
  ASSERT_EQ(june["status_code"], "1") << june.Dump();
  ASSERT_EQ(june["checkin_data"].Size(), 2u);
  // Newest first: the calendar turns the list round.
  const JsonValue& later = june["checkin_data"][0];
  // Dates and times come back padded with zeros, whatever form the order used: 2030-6-20 at 9:30
  // becomes 2030-06-20 at 09:30.
  EXPECT_EQ(later["date"], "2030-06-20");
  EXPECT_EQ(later["start_time"], "09:30");
  EXPECT_EQ(later["end_time"], "10:30");
  EXPECT_EQ(later["day"], "Thursday");
  EXPECT_EQ(later["name"], "Karnak Temple");
  EXPECT_EQ(later["place_id"], karnak_.id);
  EXPECT_EQ(later["category"]["category_name"], "Temples");
  // Ordered as 24:00-1:00 on the 15th. The calendar shows the true day, the 16th, with midnight as
  // 00:00.
  const JsonValue& midnight = june["checkin_data"][1];
  EXPECT_EQ(midnight["date"], "2030-06-16");
  EXPECT_EQ(midnight["start_time"], "00:00");
  EXPECT_EQ(midnight["end_time"], "01:00");

  JsonDocument july =
      Post("next_checkins.php", {{"user_id", user_}, {"month", "7"}, {"year", "2030"}, {"place_type", "all"}});
  ASSERT_EQ(july["checkin_data"].Size(), 2u);
  // Both orders fall on the first of July, so the time decides: 09:00 stands before 00:00 because
  // the later slot comes first. The order of booking does not matter, as the 09:00 slot was booked
  // before the other.
  EXPECT_EQ(july["checkin_data"][0]["date"], "2030-07-01");
  EXPECT_EQ(july["checkin_data"][0]["start_time"], "09:00");
  EXPECT_EQ(july["checkin_data"][1]["date"], "2030-07-01");
  EXPECT_EQ(july["checkin_data"][1]["start_time"], "00:00");
  JsonDocument empty =
      Post("next_checkins.php", {{"user_id", user_}, {"month", "8"}, {"year", "2030"}, {"place_type", "all"}});
  // A month without visits is a success with an empty list, not a refusal.
  EXPECT_EQ(empty["status_code"], "1");
  EXPECT_EQ(empty["checkin_data"].Size(), 0U);
}

TEST_F(BookingTest, GeocoderPlaceIsOrderedAndCheckedInFromTheCalendar) {
  JsonDocument place =
      Post("google_place.php",
           {{"user_id", user_}, {"place_name", "Felfela Restaurant"}, {"lat", "30.0459"}, {"lng", "31.2373"}});
  ASSERT_EQ(place["status_code"], "1");
  // The answer's id is what ties the steps together: the order and the check-in below both name
  // the place by it.
  std::string placeId = StringOf(place["data"]["place_id"]);
  Fields order{{"user_id", user_},      {"place_id", placeId}, {"date", "2030-6-15"},
               {"start_time", "11:00"}, {"end_time", "12:00"}, {"type", "google_place"}};
  ASSERT_EQ(Post("placeorder.php", order)["status_code"], "1");
  JsonDocument june =
      Post("next_checkins.php", {{"user_id", user_}, {"month", "6"}, {"year", "2030"}, {"place_type", "all"}});
  ASSERT_EQ(june["checkin_data"].Size(), 1u);
  // Such a place has no category, so the calendar gives an empty name but still has the category
  // object.
  EXPECT_EQ(june["checkin_data"][0]["category"]["category_name"], "");
  EXPECT_EQ(june["checkin_data"][0]["status"], "booked");

  SetNow(2030, 6, 15, 11, 5);  // during the booked hour
  JsonDocument checkin = Post("checkin.php", CheckinAt(user_, 30.0459, 31.2373, "", "", placeId));
  ASSERT_EQ(checkin["status_code"], "1") << checkin.Dump();
  // The check-in has changed the order's status, so the same question now gets "visited" instead
  // of "booked".
  june = Post("next_checkins.php", {{"user_id", user_}, {"month", "6"}, {"year", "2030"}, {"place_type", "all"}});
  EXPECT_EQ(june["checkin_data"][0]["status"], "visited");
  // The filter goes by the kind of place. The visit is still in June, but it is not one to a place
  // with a category, so the list is empty.
  JsonDocument filtered =
      Post("next_checkins.php", {{"user_id", user_}, {"month", "6"}, {"year", "2030"}, {"place_type", "category"}});
  EXPECT_EQ(filtered["checkin_data"].Size(), 0U);
}

// A place of one's own, registered from the map search, booked for now and checked in at
// once, again and again: the farm earns no points, and the day's quota of new places ends it.
TEST_F(BookingTest, CheckInsAtPlacesRegisteredFromTheMapSearchEarnNothing) {
  SetNow(2030, 6, 15, 10, 27);
  // Read from the server's own options, so the test follows a changed limit. The ten extra rounds
  // show that refusals go on once the quota is used up.
  const int quota = server_->Options().limits.placesPerDay;
  int registered = 0;
  for (int i = 0; i < quota + 10; ++i) {
    const double lat = 30.0459 + i * 0.0001;  // about 11 m apart
    char latText[32];
    std::snprintf(latText, sizeof latText, "%.4f", lat);
    JsonDocument place =
        Post("google_place.php",
             {{"user_id", user_}, {"place_name", "Farm " + std::to_string(i)}, {"lat", latText}, {"lng", "31.2373"}});
    // A refusal is in order only from round `quota` on, counted from 0, and must name the quota as
    // its reason. The loop continues instead of stopping, so each later attempt is checked as
    // well.
    if (place["status_code"] != "1") {
      EXPECT_GE(i, quota) << place.Dump();
      EXPECT_NE(place["message"].String().value_or("").find("as many new places"), std::string::npos) << place.Dump();
      continue;
    }
    ++registered;
    const std::string placeId = StringOf(place["data"]["place_id"]);
    Fields order{{"user_id", user_},      {"place_id", placeId}, {"date", "2030-6-15"},
                 {"start_time", "10:27"}, {"end_time", "11:27"}, {"type", "google_place"}};
    // Refused because slots start on the hour or the half hour. The order is then moved to 10:30
    // and accepted.
    EXPECT_EQ(Post("placeorder.php", order)["status_code"], "0") << "a slot booked for this very minute";
    // Entries 3 and 4 are start_time and end_time by their position in the list above, so a field
    // added before them would shift these two lines.
    order[3].second = "10:30";
    order[4].second = "11:30";
    // The same hour is booked in each successful round. This works because a held slot blocks an
    // account only at that place, not at others.
    ASSERT_EQ(Post("placeorder.php", order)["status_code"], "1");
    // The clock still says 10:27, three minutes before the slot begins, and the check-in is
    // accepted all the same. What is missing is the reward, not the visit.
    JsonDocument checkin = Post("checkin.php", CheckinAt(user_, lat, 31.2373, "", "", placeId));
    ASSERT_EQ(checkin["status_code"], "1") << checkin.Dump();
    EXPECT_NE(checkin["message"].String().value_or("").find(": 0 reward points"), std::string::npos) << checkin.Dump();
  }
  EXPECT_EQ(registered, quota);
  JsonDocument history = Post("checkin_list.php", {{"user_id", user_}, {"start", "0"}, {"end", "100"}});
  // The visits count in the history although they earned nothing. The number of check-ins is
  // compared as a number, the points as text.
  EXPECT_EQ(history["total_checkin"], quota);
  EXPECT_EQ(history["total_rewardpoint"], "0");
  // Asking again for a place already known adds no row, and is not refused.
  JsonDocument again =
      Post("google_place.php", {{"user_id", user_}, {"place_name", "Farm 0"}, {"lat", "30.0459"}, {"lng", "31.2373"}});
  EXPECT_EQ(again["status_code"], "1") << again.Dump();
}

// Lowers the limits so that a few requests reach them. They are set before BookingTest::SetUp,
// which already registers an account on the server, so values set afterwards would come too late
// for its start. The 15 points are no multiple of the 10 that a check-in earns, so the second
// visit must be cut to what is left.
class BookingQuotaTest : public BookingTest {
 protected:
  void SetUp() override {
    limits_.placesPerDay = 2;
    limits_.bookingsPerDay = 3;
    limits_.mapPlacePointsPerDay = 15;
    BookingTest::SetUp();
  }
};

TEST_F(BookingQuotaTest, PlacesBookingsAndPointsAreCountedPerAccountAndDay) {
  // Slots start on the hour or the half hour, the minutes the phone offers.
  struct Start {
    const char* start;
    const char* end;
    const char* status;
  };
  // The slots lie on the next day, so none is refused for being past: 11:15 and 11:59 fail for
  // their minutes alone. Hour 24 follows the same rule with 24:30.
  for (const Start& c : {Start{"11:15", "12:15", "0"}, Start{"11:59", "12:59", "0"}, Start{"11:30", "12:30", "1"},
                         Start{"13:00", "14:00", "1"}, Start{"24:30", "1:30", "1"}}) {
    EXPECT_EQ(Post("slotavailable.php", Slot(user_, "2030-6-16", c.start, c.end))["status_code"], c.status) << c.start;
  }
  // Three bookings a day, whatever day they are for; the next day brings three more.
  EXPECT_EQ(Order(user_, "2030-6-16", "9:00", "10:00")["status_code"], "1");
  EXPECT_EQ(Order(user_, "2030-6-17", "9:00", "10:00")["status_code"], "1");
  EXPECT_EQ(Order(user_, "2030-6-18", "9:00", "10:00")["status_code"], "1");
  // The fourth order is for a day without bookings, so only the quota can refuse it. It counts the
  // day on which the order is made, not the day of the visit.
  JsonDocument fourth = Order(user_, "2030-6-19", "9:00", "10:00");
  EXPECT_EQ(fourth["status_code"], "0");
  EXPECT_NE(fourth["message"].String().value_or("").find("as many visits"), std::string::npos) << fourth.Dump();
  std::string other = Register("other-booker@example.com");
  EXPECT_EQ(Order(other, "2030-6-19", "9:00", "10:00")["status_code"], "1") << "the quota is per account";
  AdvanceDays(1);
  // The same order that was refused as the fourth goes through once the clock has moved on by a
  // day.
  EXPECT_EQ(Order(user_, "2030-6-19", "9:00", "10:00")["status_code"], "1");

  // Two new places a day per account; 15 points a day at such places, whoever registered
  // them: 10, then 5, then none.
  SetNow(2030, 6, 20, 10, 0);
  std::vector<std::string> places;
  for (const char* name : {"Koshary Abou Tarek", "Cafe Riche", "El Fishawy"}) {
    // The three places share one position, so the name alone has to tell them apart. The third is
    // refused as one place too many, not taken for one already known.
    JsonDocument place =
        Post("google_place.php", {{"user_id", other}, {"place_name", name}, {"lat", "30.0459"}, {"lng", "31.2373"}});
    if (places.size() < 2) {
      ASSERT_EQ(place["status_code"], "1") << place.Dump();
      places.push_back(StringOf(place["data"]["place_id"]));
    } else {
      EXPECT_EQ(place["status_code"], "0") << place.Dump();
    }
  }
  // The name just refused to the other account is accepted from user_, who has registered no place
  // yet. This gives a third place to visit and shows that the quota belongs to the account.
  JsonDocument byUser = Post(
      "google_place.php", {{"user_id", user_}, {"place_name", "El Fishawy"}, {"lat", "30.0459"}, {"lng", "31.2373"}});
  ASSERT_EQ(byUser["status_code"], "1") << byUser.Dump();
  places.push_back(StringOf(byUser["data"]["place_id"]));
  const char* expected[] = {": 10 reward points", ": 5 reward points", ": 0 reward points"};
  // The figures in `expected` go with `places` by index: 10 of the day's 15 points, then the
  // remaining 5, then 0. The third place was registered by user_, yet the points count against the
  // visitor, so changing who registers a place gains nothing.
  for (size_t i = 0; i < places.size(); ++i) {
    Fields order{{"user_id", other},      {"place_id", places[i]}, {"date", "2030-6-20"},
                 {"start_time", "10:00"}, {"end_time", "11:00"},   {"type", "google_place"}};
    // These are the visitor's three bookings for the day, exactly the quota. One more place in the
    // list would fail here before it reached the points.
    ASSERT_EQ(Post("placeorder.php", order)["status_code"], "1") << i;
    JsonDocument checkin = Post("checkin.php", CheckinAt(other, 30.0459, 31.2373, "", "", places[i]));
    ASSERT_EQ(checkin["status_code"], "1") << checkin.Dump();
    EXPECT_NE(checkin["message"].String().value_or("").find(expected[i]), std::string::npos) << checkin.Dump();
  }
}

}  // namespace
}  // namespace server::testing
