// The booking screen's own rules, with the device clock fixed: the preset, the steppers and
// toggles, the order of the date checks, the slot texts and the traffic popup's rows.
#include "app/SceneNames.h"
#include "platform/engine/BackgroundWork.h"
#include "tests/app/booking/BookingFixture.h"

namespace bookingtest {

namespace {
using app::PlaceType;

// Logs in once per test; the tests then open the screen through OpenAt, which can be called again
// inside a loop to begin from a fresh preset at another device time.
class BookingScreen : public Booking {
 public:
  void SetUp() override {
    Booking::SetUp();
    LogIn();
  }
  // A map place: a valid start opens the order-confirm panel without asking the backend.
  void OpenAt(int year, int month, int day, int hour, int minute) {
    // The clock has to be set before Choose, because Choose calls CurrentTime() and the preset is
    // worked out from the device's time at that moment.
    engine->clock().SetWallClockStart(LocalAt(year, month, day, hour, minute));
    Choose(PlaceType::GoogleMapPlace, "feature.42", "Harbour Cafe");
    // Hides a message left by an earlier case, so that a later IsShown() speaks for the press
    // under test.
    Internet().Hide();
  }
};
}  // namespace

TEST_F(BookingScreen, PresetIsTodayFromTheNextFullHour) {
  // Hours on this screen run from 1 to 24 and not from 0 to 23. At 23:40 the next full hour is
  // therefore 24 and the end wraps to 1, while 0:10 gives 1 and 2.
  const struct {
    int hour, minute;
    std::string from, to;
  } cases[] = {{23, 40, "24", "1"}, {0, 10, "1", "2"}, {9, 5, "10", "11"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    OpenAt(2030, 2, 7, c.hour, c.minute);
    EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kBooking)));
    EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
    EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "Title").text, "Harbour Cafe") << "titled by the place";
    EXPECT_EQ(Field("Date/Day"), "7");
    EXPECT_EQ(Field("Date/Month"), "2");
    EXPECT_EQ(Field("Date/Year"), "2030");
    EXPECT_EQ(Field("From/Hour"), c.from);
    EXPECT_EQ(Field("From/Minute"), "00");
    EXPECT_EQ(Field("To/Hour"), c.to);
    EXPECT_EQ(Field("To/Minute"), "00");
    // Closes the screen so that the next row opens it anew, instead of checking one that was still
    // open.
    platform::nav::Navigation::Send(app::names::event::kCloseBooking);
    Frame();
  }
}

TEST_F(BookingScreen, ClockLabelShowsTheTimeWithoutLeadingZeros) {
  OpenAt(2030, 2, 7, 9, 5);
  // A tenth of a second lets the label be written while the clock still reads 9:05. Hour and
  // minute are joined unpadded, hence "9:5".
  Advance(0.1);
  EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "CurrentTime").text, "Now -9:5");
  EXPECT_EQ(Manager().UserID, app::UIManager::Instance().UserHistoryData._data.id);
  // Without this check, two empty ids would satisfy the comparison above.
  EXPECT_FALSE(Manager().UserID.empty());
}

TEST_F(BookingScreen, SteppersAndTogglesKeepTheirRanges) {
  OpenAt(2030, 2, 7, 9, 5);
  // The wrap happens at the exact end of the range: 24 goes up to 1, and 1 goes down to 24.
  // Outside the range the two buttons differ: plus leaves 30 alone, minus takes it to 29. Zero,
  // negative numbers and text stay as typed. The minute button flips between 0 and 30 and leaves a
  // value such as 15 untouched.
  const struct {
    const char* button;
    const char* field;
    const char* before;
    const char* after;
  } cases[] = {
      {"From/HourPlus", "From/Hour", "24", "1"},
      {"From/HourPlus", "From/Hour", "23", "24"},
      {"From/HourPlus", "From/Hour", "30", "30"},
      {"From/HourMinus", "From/Hour", "1", "24"},
      {"From/HourMinus", "From/Hour", "30", "29"},
      {"From/HourMinus", "From/Hour", "0", "0"},
      {"From/HourMinus", "From/Hour", "x", "x"},
      {"To/HourPlus", "To/Hour", "24", "1"},
      {"To/HourPlus", "To/Hour", "5", "6"},
      {"To/HourMinus", "To/Hour", "1", "24"},
      {"To/HourMinus", "To/Hour", "-3", "-3"},
      {"From/MinuteButton", "From/Minute", "00", "30"},
      {"From/MinuteButton", "From/Minute", "30", "00"},
      {"From/MinuteButton", "From/Minute", "15", "15"},
      {"To/MinuteButton", "To/Minute", "0", "30"},
      {"To/MinuteButton", "To/Minute", "30", "00"},
      {"To/MinuteButton", "To/Minute", "15", "15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " on " + c.before);
    // Each row writes its own starting value, so the rows don't depend on their order although the
    // screen is opened once.
    Set(c.field, c.before);
    ASSERT_TRUE(Press(std::string(kBooking) + c.button));
    EXPECT_EQ(Field(c.field), c.after);
  }
}

TEST_F(BookingScreen, DateChecksStopAtTheFirstDecision) {
  // Today is 2030-6-15 at 14:20 unless a case says otherwise; "" means the start passes.
  const struct {
    // The device's time when the screen opens. The start is compared from year down to minute, and
    // the first part that differs decides. 2029-12-31 24:30 is refused for its year although each
    // later part is larger than today's. An equal minute passes: 14:20 is accepted at 14:20, and
    // 14:19 is not.
    int hour, minute;
    const char *year, *month, *day, *startHour, *startMinute;
    std::string message;
  } cases[] = {
      {14, 20, "2029", "12", "31", "24", "30", "Please set proper year"},
      {14, 20, "2031", "1", "1", "1", "00", ""},  // a later year checks nothing else
      {14, 20, "2030", "5", "30", "24", "30", "Please set proper month"},
      {14, 20, "2030", "7", "1", "1", "00", ""},  // a later month checks no day, hour or minute
      {14, 20, "2030", "6", "14", "24", "30", "Please set proper day"},
      {14, 20, "2030", "6", "16", "1", "00", ""},
      {14, 20, "2030", "6", "15", "13", "30", "Please set proper Hour"},
      {14, 20, "2030", "6", "15", "15", "00", ""},
      {14, 20, "2030", "6", "15", "14", "20", ""},
      {14, 20, "2030", "6", "15", "14", "19", "Please set proper Minute"},
      {0, 10, "2030", "6", "15", "24", "00", ""},  // 24 is compared with hour 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.year) + "-" + c.month + "-" + c.day + " " + c.startHour + ":" + c.startMinute);
    OpenAt(2030, 6, 15, c.hour, c.minute);
    // Has to follow OpenAt, whose preset would overwrite these fields.
    SetSlot(c.year, c.month, c.day, c.startHour, c.startMinute);
    ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
    // A map place needs no answer from the backend here, so the outcome can be read straight after
    // the press, without waiting.
    if (c.message.empty()) {
      EXPECT_FALSE(Internet().IsShown()) << InternetText();
      EXPECT_TRUE(Manager().Inorder);
      EXPECT_TRUE(OrderConfirmShown());
    } else {
      EXPECT_TRUE(Internet().IsShown());
      EXPECT_EQ(InternetText(), c.message);
      EXPECT_FALSE(Manager().Inorder);
      EXPECT_FALSE(OrderConfirmShown());
    }
    // An accepted row leaves an order and its panel open, and the refused rows that follow expect
    // neither, so both are put back between rows.
    Manager().backfromOrderConfirm();
    Manager().backfromtime();
  }
}

TEST_F(BookingScreen, FieldThatIsNoNumberEndsTheCheckSilently) {
  OpenAt(2030, 6, 15, 14, 20);
  // The other fields keep their valid preset, 15:00 today. If "2030x" were read by its leading
  // digits, it would pass as this year and open the order.
  for (const char* year : {"", "twenty", "2030x"}) {
    SCOPED_TRACE(year);
    Set("Date/Year", year);
    ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
    EXPECT_FALSE(Internet().IsShown());
    EXPECT_FALSE(Manager().Inorder);
  }
}

TEST_F(BookingScreen, SlotIsOneHourFromTheStartWhateverTheToFieldsSay) {
  // The booked end is the start plus one hour, wrapping after 24, so 24:30 ends at 1:30. The label
  // joins the start to the "to" fields instead: the first row books 9:30 to 10:30 while its label
  // reads 9:30-11:00.
  const struct {
    const char *hour, *minute, *toHour, *toMinute;
    std::string start, end, label;
  } cases[] = {
      {"9", "30", "11", "00", "9:30", "10:30", "9:30-11:00"},
      {"24", "30", "1", "00", "24:30", "1:30", "24:30-1:00"},
      {"14", "00", "15", "00", "14:00", "15:00", "14:00-15:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OpenAt(2030, 6, 15, 14, 20);
    // A later year passes without a look at the hour. With today's date, 9:30 would be refused at
    // 14:20.
    SetSlot("2031", "2", "3", c.hour, c.minute);
    Set("To/Hour", c.toHour);
    Set("To/Minute", c.toMinute);
    // Cleared so that the start and end lines found below come from this row's press.
    log.Clear();
    ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
    EXPECT_EQ(Manager()._Date, "2031-2-3");
    EXPECT_EQ(Manager().StartTimeText(), c.start);
    EXPECT_EQ(Manager().EndTimeText(), c.end);
    EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "OrderConfirm/ConfirmButton/Text").text,
              "Book " + c.start + "\u2013" + c.end)
        << "the confirm button names the hour it books";
    EXPECT_TRUE(log.HasLine("start time" + c.start));
    EXPECT_TRUE(log.HasLine("end time" + c.end));
    Advance(0.1);  // the label keeps the slot while the order is open
    EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "CurrentTime").text, c.label);
    Manager().backfromtime();
  }
}

TEST_F(BookingScreen, TrafficRowsTakeTheSignsColours) {
  OpenAt(2030, 6, 15, 14, 20);
  app::TrafficPopup& rows = TrafficRows();
  auto& image = *Manager()._TimeImage.Get();
  // Kept from before any sign is applied, to compare with the colour after the order is left.
  const platform::Color layout = image.color;
  // A reference to the manager's own answer: filling it in stands for a backend reply, and
  // OnTimeSelected() then works from it.
  app::CheckAvailabilityResponse& r = Manager()._checkresponse;
  r = {.status_code = "1",
       .message = "ok",
       .first_slot = "13:00-14:00",
       .first_slot_sign = "green",
       .second_slot = "15:00-16:00",
       .second_slot_sign = "red",
       .current_slot = "14:00-15:00",
       .current_slot_sign = "blue",
       .third_slot = "16:00-17:00",
       .third_slot_sign = "green",
       .fourth_slot = "17:00-18:00",
       .fourth_slot_sign = "red"};
  log.Clear();
  Manager().OnTimeSelected();
  EXPECT_TRUE(Traffic().IsShown());
  EXPECT_TRUE(Manager().Inorder);
  const std::string labels[] = {rows.FirstTime.Get()->text, rows.SecondTime.Get()->text, rows.ThirdTime.Get()->text,
                                rows.FourTime.Get()->text};
  // The rows are first, current, second and third slot, so the chosen 14:00 sits between its
  // neighbours and second_slot lands in the third row. The fourth slot has no row and appears in
  // the log alone.
  EXPECT_EQ(labels[0], "13:00-14:00");
  EXPECT_EQ(labels[1], "14:00-15:00");
  EXPECT_EQ(labels[2], "15:00-16:00");
  EXPECT_EQ(labels[3], "16:00-17:00");
  // Green gives _Low, blue _Medium and red _High. The screen's own image follows the current
  // slot's sign, here blue.
  EXPECT_EQ(rows.first.Get()->color, rows._Low);
  EXPECT_EQ(rows.second.Get()->color, rows._Medium);
  EXPECT_EQ(rows.Third.Get()->color, rows._High);
  EXPECT_EQ(rows.Forth.Get()->color, rows._Low);
  EXPECT_EQ(image.color, rows._Medium);
  EXPECT_TRUE(log.HasLine("Forth slot17:00-18:00"));
  // Each level is also a word beside its colour, on the screen too, and the confirm button
  // names the slot it books.
  const auto word = [](const platform::Weak<platform::ui::Text>& t) { return t.Get()->text; };
  EXPECT_EQ(word(rows.FirstLevel), "Quiet");
  EXPECT_EQ(word(rows.SecondLevel), "Busy");
  EXPECT_EQ(word(rows.ThirdLevel), "Very busy");
  EXPECT_EQ(word(rows.FourLevel), "Quiet");
  EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "BusyWord").text, "Busy");
  EXPECT_EQ(word(rows._confirmLabel), "Book 14:00\u201315:00");
  EXPECT_EQ(At<platform::ui::Text>(app::names::PopupPath(app::names::popup::kTraffic) + "/Panel/Row2/Chosen").text,
            "Your slot");
  EXPECT_EQ(engine->Find(app::names::PopupPath(app::names::popup::kTraffic) + "/Panel/Ok"), nullptr)
      << "one confirm button";

  // Signs that are not exactly one of the three leave the markers as the last showing left them.
  r.first_slot_sign = "Green";
  r.current_slot_sign = "";
  r.second_slot_sign = "RED";
  // The one valid sign in this round. Row four moves from _Low to _Medium, which shows that the
  // second call did update the rows and that the others kept their colours because of their signs.
  // The match is exact, so "Green" and "RED" count as unknown.
  r.third_slot_sign = "blue";
  Manager().OnTimeSelected();
  EXPECT_EQ(rows.first.Get()->color, rows._Low);
  EXPECT_EQ(rows.second.Get()->color, rows._Medium);
  EXPECT_EQ(rows.Third.Get()->color, rows._High);
  EXPECT_EQ(rows.Forth.Get()->color, rows._Medium);
  EXPECT_EQ(image.color, rows._Medium);
  EXPECT_EQ(word(rows.FirstLevel), "Quiet") << "the word stays with its marker";
  EXPECT_EQ(word(rows.FourLevel), "Busy");

  // Leaving the order gives the screen's image its layout colour back.
  Manager().backfromtime();
  EXPECT_EQ(image.color, layout);
  EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "BusyWord").text, "");
  EXPECT_FALSE(Manager().Inorder);
}

TEST_F(BookingScreen, RefusedAnswersKeepTheOrderOpen) {
  OpenAt(2030, 6, 15, 14, 20);
  // Changes the date and the start but not the "to" fields, which matters for the label at the end
  // of the test.
  SetSlot("2031", "2", "3", "9", "30");
  ASSERT_TRUE(Press(std::string(kBooking) + "NextButton"));
  ASSERT_TRUE(Manager().Inorder);

  // A registration answer that is neither refusal nor success ends the flow without a word.
  Manager().AddGoogleResponse(R"({"status_code":"2","message":"odd"})");
  // Nothing in flight shows that this answer did not set off a further request.
  EXPECT_EQ(platform::BackgroundWork::InFlight(), 0);
  EXPECT_FALSE(Internet().IsShown());

  // The handler is given the body directly, so a refusal can be tried without the server. It shows
  // its message, but the order and its panel stay open and the kTimeSet event is not sent.
  Manager().OrderPlaceResponse(R"({"status_code":"0","message":"That slot is taken"})");
  EXPECT_EQ(InternetText(), "That slot is taken");
  EXPECT_TRUE(Manager().Inorder);
  EXPECT_TRUE(OrderConfirmShown());
  EXPECT_FALSE(Sent(app::names::event::kTimeSet));
  Advance(0.1);
  // Opened at 14:20, the preset runs from 15:00 to 16:00. SetSlot replaced the start with 9:30,
  // and the end is still the preset's.
  EXPECT_EQ(At<platform::ui::Text>(std::string(kBooking) + "CurrentTime").text,
            "9:30-16:00");  // the preset "to" fields
}

}  // namespace bookingtest
