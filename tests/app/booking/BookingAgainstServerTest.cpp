// Booking against the reference server: a category place is checked, its busy levels shown
// and the slot ordered; a place from the geocoder is registered first and ordered under the
// id the backend gives it.
#include "app/SceneNames.h"
#include "server/core/CivilTime.h"
#include "server/storage/Database.h"
#include "tests/app/booking/BookingFixture.h"
#include "tests/server/DemoData.h"

namespace bookingtest {

namespace {
// Next year's 3 February: always ahead of the server's clock and of the device's.
int NextYear() {
  // tm_year counts from 1900, so a clock in 2025 gives 125 + 1900 + 1 = 2026.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return today.tm_year + 1900 + 1;
}

// The tests drive the booking screens through the base fixture, and open the server's own database
// file to plant bookings beforehand and to check the stored rows afterwards.
class BookingAgainstServer : public Booking {
 public:
  void SetUp() override {
    Booking::SetUp();
    LogIn();
    // The id is read after LogIn because it comes from the logged-in user's data; the seeded rows
    // and the count queries both depend on it.
    userId = app::UIManager::Instance().UserHistoryData._data.id;
    year = std::to_string(NextYear());
  }
  long long Count(const std::string& sql) {
    server::Database db;
    EXPECT_TRUE(db.Open(server->Options().dbPath));
    server::Statement st = db.Prepare(sql);
    // A query that yields no row gives -1, which no COUNT(*) can return, so it cannot pass for an
    // expected number.
    return st.Step() ? st.Int(0) : -1;
  }
  // `count` bookings by the demo user of the hour starting at `hour`:00 on the test's day.
  void Book(const std::string& placeId, int hour, int count) {
    server::Database db;
    ASSERT_TRUE(db.Open(server->Options().dbPath));
    // Slots are stored in minutes: the day number times 1440, plus the hour. Hour 13 starts 780
    // minutes into the day and ends 60 later, at 840.
    const std::int64_t start = server::DaysFromCivil(NextYear(), 2, 3) * 1440 + std::int64_t{hour} * 60;
    for (int i = 0; i < count; ++i) {
      // Inserting directly bypasses the server's rule against booking the same slot twice, so one
      // user can fill an hour. The date 'd' marks these rows as seeded, and a later count filters
      // on it.
      server::Statement st = db.Prepare(
          "INSERT INTO orders (user_id, place_id, order_type, slot_start, slot_end, date, start_time, end_time, "
          "created_at) VALUES (?1, ?2, 'category', ?3, ?4, 'd', 's', 'e', 'c')");
      st.Bind(1, userId).Bind(2, static_cast<std::int64_t>(std::stoll(placeId))).Bind(3, start).Bind(4, start + 60);
      ASSERT_TRUE(st.Run());
    }
  }
  std::string userId, year;
};
}  // namespace

TEST_F(BookingAgainstServer, CategoryPlaceShowsBusyLevelsAndOrdersTheSlot) {
  server::Database db;
  ASSERT_TRUE(db.Open(server->Options().dbPath));
  const auto karnak = server::testing::ReadDemoPlace(db, "Karnak Temple");
  // The hour before the chosen one is medium, the hour after it busy.
  Book(karnak.id, 13, 3);
  // Three bookings at 13:00 should give blue and six at 15:00 red, while the chosen 14:00 gets
  // none and should stay green.
  Book(karnak.id, 15, 6);

  Choose(app::PlaceType::CalegoryPlace, karnak.id, "Karnak Temple");
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kBooking)));
  SetSlot(year, "2", "3", "14", "00");
  Internet().Hide();
  ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
  ASSERT_TRUE(RunUntil([&] { return Traffic().IsShown(); }));
  const app::CheckAvailabilityResponse& answer = Manager()._checkresponse;
  EXPECT_EQ(answer.status_code, "1");
  EXPECT_EQ(answer.first_slot_sign, "blue");
  EXPECT_EQ(answer.current_slot_sign, "green");
  EXPECT_EQ(answer.second_slot_sign, "red");
  EXPECT_EQ(answer.third_slot_sign, "green");
  app::TrafficPopup& rows = TrafficRows();
  // The row names run one ahead of the answer's: the current slot takes the second row, so
  // second_slot lands in ThirdTime and third_slot in FourTime.
  EXPECT_EQ(rows.FirstTime.Get()->text, answer.first_slot);
  EXPECT_EQ(rows.SecondTime.Get()->text, answer.current_slot);
  EXPECT_EQ(rows.ThirdTime.Get()->text, answer.second_slot);
  EXPECT_EQ(rows.FourTime.Get()->text, answer.third_slot);
  EXPECT_EQ(rows.first.Get()->color, rows._Medium);
  EXPECT_EQ(rows.second.Get()->color, rows._Low);
  EXPECT_EQ(rows.Third.Get()->color, rows._High);
  EXPECT_EQ(rows.Forth.Get()->color, rows._Low);
  EXPECT_EQ(Manager()._TimeImage.Get()->color, rows._Low);
  // The order is already open while the popup is shown, but it is placed only after YesButton is
  // pressed.
  EXPECT_TRUE(OrderConfirmShown());
  EXPECT_TRUE(Manager().Inorder);

  ASSERT_TRUE(Press(app::names::kCanvas + std::string("/") + app::names::kPopups + "/" + app::names::popup::kTraffic +
                    "/Panel/YesButton"));
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kTimeSet); }));
  EXPECT_NE(InternetText().find("is booked"), std::string::npos) << InternetText();
  EXPECT_FALSE(Manager().Inorder);
  EXPECT_FALSE(OrderConfirmShown());
  EXPECT_EQ(Manager()._TimeImage.Get()->color, Manager().originalColor);
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
  EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kBooking)));
  // Without the date filter the 3 + 6 seeded rows would be counted too, giving 10 instead of 1.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE order_type = 'category' AND place_id = " + karnak.id +
                  " AND date <> 'd' AND user_id = '" + userId + "'"),
            1);

  // The same slot again: the backend refuses it and no order opens.
  Choose(app::PlaceType::CalegoryPlace, karnak.id, "Karnak Temple");
  SetSlot(year, "2", "3", "14", "00");
  // The "is booked" message uses this same popup; left open, it would end the wait below before
  // the new answer arrived.
  Internet().Hide();
  ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
  EXPECT_EQ(InternetText(), "You have already booked this time slot");
  EXPECT_FALSE(Manager().Inorder);
}

TEST_F(BookingAgainstServer, GeocoderPlaceIsRegisteredAndOrderedUnderItsNewId) {
  Choose(app::PlaceType::GoogleMapPlace, "feature.harbour", "Harbour Cafe", "25.6872", "32.6396");
  SetSlot(year, "2", "3", "9", "30");
  ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
  // No availability check for a place the backend does not know yet.
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 0);
  // These checks follow the press directly, with no RunUntil, because this path sends no request
  // before the order opens.
  EXPECT_FALSE(Traffic().IsShown());
  EXPECT_TRUE(OrderConfirmShown());
  EXPECT_TRUE(Manager().Inorder);

  // Clearing the log ensures that the lines matched below come from the confirm press.
  log.Clear();
  ASSERT_TRUE(Press(std::string(kBooking) + "OrderConfirm/ConfirmButton"));
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kTimeSet); }));
  EXPECT_TRUE(log.HasLine("latitude and longitude :25.6872 32.6396"));
  EXPECT_TRUE(log.Contains("Order place response ::"));
  EXPECT_NE(InternetText().find("Harbour Cafe"), std::string::npos) << InternetText();
  // The screen keeps the geocoder's id; the new backend id shows up only in the stored order,
  // which the join below checks.
  EXPECT_EQ(Manager().PlaceID, "feature.harbour");
  EXPECT_FALSE(Manager().Inorder);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM places WHERE place_type = 'google' AND name = 'Harbour Cafe'"), 1);
  // The join finds the order only if its place_id is the id of the newly registered place. The
  // pattern accepts both "9:30" and "09:30". Places say 'google' where orders say 'google_place'.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders o JOIN places p ON p.id = o.place_id WHERE p.name = 'Harbour Cafe' "
                  "AND o.order_type = 'google_place' AND o.start_time LIKE '%9:30%' AND o.user_id = '" +
                  userId + "'"),
            1);
}

}  // namespace bookingtest
