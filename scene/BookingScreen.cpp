#include "scene/BookingScreen.h"

#include "app/booking/TimeManager.h"
#include "app/booking/TrafficPopup.h"
#include "platform/nav/Navigation.h"

namespace scene {

namespace {
using platform::ui::InputField;
using platform::ui::Text;

namespace theme = platform::render::theme;

constexpr platform::Color kIdleColor = theme::ToColor(theme::kMuted);
constexpr platform::Color kLowColor = theme::ToColor(theme::kQuiet);
constexpr platform::Color kMediumColor = theme::ToColor(theme::kBusy);
constexpr platform::Color kHighColor = theme::ToColor(theme::kVeryBusy);
constexpr float kOneLine = 24;  // a box one line of label text high
constexpr float kField = 56;

// A stepper row: the hour and minute fields, the hour's + and - and the minute toggle, left
// to right on the grid.
void PlaceStepperRow(GameObject& row, float top) {
  // The side inset is 0 because the loop starts at kMargin itself. With the usual inset the
  // controls would be moved in twice.
  PlaceRow(row, top, kField, 0);
  constexpr float kWidths[] = {96, 96, 64, 64, 140};
  // These names are the link to the children made in BuildBookingScreen and pair with kWidths by
  // index. A renamed button is no longer found and stays unplaced, and a new part needs an entry
  // in both arrays at the same position.
  const char* const kParts[] = {"Hour", "Minute", "HourPlus", "HourMinus", "MinuteButton"};
  float left = theme::kMargin;
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (Transform* part = row.transform().Find(kParts[i]))
      PlaceFromTop(part->gameObject(), left, 0, kWidths[i], kField);
    // The offset advances even when a part was not found, so the others keep their places. Minute
    // starts at kMargin + 96 + kGap, and HourPlus at kMargin + 192 + 2 * kGap.
    left += kWidths[i] + theme::kGap;
  }
}

// A small label in the muted colour: a field's caption, a section's name.
Text* Caption(Engine& e, Transform* parent, const std::string& name, const std::string& text) {
  Text* t = MakeText(e, parent, name, text);
  t->fontSize = theme::kLabel;
  t->color = theme::ToColor(theme::kMuted);
  return t;
}

// One row of the popup: the busy marker, the slot's text and the busy level in words, so the
// colour is never the only sign.
GameObject* TrafficRow(Engine& e, Transform* panel, const std::string& name, platform::Weak<platform::ui::Text>& label,
                       platform::Weak<platform::ui::Image>& marker, platform::Weak<platform::ui::Text>& level) {
  GameObject* row = MakeNode(e, panel, name);
  PlaceInFlow(*row, 40);
  marker = MakeImage(e, &row->transform(), "Marker");
  Place(marker->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {20, 20});
  label = MakeText(e, &row->transform(), "Time", "");
  Place(label->gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {32, 0}, {128, 0});
  level = MakeText(e, &row->transform(), "Level", "");
  level->fontSize = theme::kLabel;
  // One line high on the row's middle, as the time is: a box as tall as the row holds two lines
  // of the smaller size, and such a box's text starts at its top.
  Place(level->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {168, 0}, {100, kOneLine});
  return row;
}

void BuildTrafficPopup(Engine& e, Transform* popups) {
  // Its own buttons only: one that books the chosen slot, one that goes back to change it.
  platform::nav::Popup* popup = MakeSpinnerPopup(e, popups, names::popup::kTraffic);
  Transform* panel = &popup->content.Get()->transform();
  auto* traffic = popup->gameObject().AddComponent<app::TrafficPopup>();
  traffic->_Low = kLowColor;
  traffic->_Medium = kMediumColor;
  traffic->_High = kHighColor;
  MakeText(e, panel, "Title", "How busy it is")->fontSize = theme::kHeading;
  TrafficRow(e, panel, "Row1", traffic->FirstTime, traffic->first, traffic->FirstLevel);
  GameObject* chosen = TrafficRow(e, panel, "Row2", traffic->SecondTime, traffic->second, traffic->SecondLevel);
  // The slot the user asked for sits in the second row, marked as theirs.
  Text* yours = MakeText(e, &chosen->transform(), "Chosen", "Your slot");
  yours->fontSize = theme::kLabel;
  yours->color = theme::ToColor(theme::kPrimaryText);
  Place(yours->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {88, kOneLine});
  TrafficRow(e, panel, "Row3", traffic->ThirdTime, traffic->Third, traffic->ThirdLevel);
  TrafficRow(e, panel, "Row4", traffic->FourTime, traffic->Forth, traffic->FourLevel);
  // Confirming orders the slot and closes the popup; the order-confirm panel stays behind it
  // so a refused order can be confirmed again.
  platform::Weak<platform::nav::Popup> weakPopup(popup);
  platform::ui::Button* yes = MakeButton(e, panel, "YesButton", "Book");
  traffic->_confirmLabel = yes->transform().Find("Text")->gameObject().GetComponent<Text>();
  OnClick(yes, traffic, [weakPopup](app::TrafficPopup& x) {
    x.OnYesClick();
    if (auto* p = weakPopup.Get()) p->Hide();
  });
  platform::ui::Button* cancel = MakeSecondaryButton(e, panel, "CancelButton", "Choose another time");
  cancel->onClick.AddListener([weakPopup] {
    if (auto* p = weakPopup.Get()) p->Hide();
  });
}
}  // namespace

GameObject* BuildBookingScreen(Engine& e, Transform* screens, Transform* popups) {
  BuildTrafficPopup(e, popups);

  GameObject* screen = MakeNode(e, screens, names::screen::kBooking);
  screen->SetActive(false);
  Transform* s = &screen->transform();
  auto* booking = screen->AddComponent<app::TimeManager>();
  PlaceFill(*screen);
  // Back at the top left and the place's name as the title; the date in one row, each field
  // captioned; the start and end steppers; the clock label beside its busy sign and word; the
  // check as the primary action.
  booking->_title = MakeText(e, s, "Title", "Book a visit");
  booking->_title->fontSize = theme::kTitle;
  PlaceRow(booking->_title.Get(), 80, 40);
  booking->_currentTime = MakeText(e, s, "CurrentTime", "");
  PlaceFromTop(booking->_currentTime.Get(), 64, 416, 136, 32);
  platform::ui::Image* busy = MakeImage(e, s, "TimeImage");
  busy->color = kIdleColor;
  PlaceFromTop(busy, theme::kMargin, 420, 24, 24);
  booking->_TimeImage = busy;
  booking->_busyWord = MakeText(e, s, "BusyWord", "");
  booking->_busyWord->fontSize = theme::kLabel;
  PlaceFromTop(booking->_busyWord.Get(), 208, 416, 144, 32);

  // The date as three whole numbers, each under its caption.
  GameObject* date = MakeNode(e, s, "Date");
  Transform* d = &date->transform();
  booking->_Day = MakeInput(e, d, "Day", "Day", InputField::ContentType::Integer);
  booking->_Month = MakeInput(e, d, "Month", "Month", InputField::ContentType::Integer);
  booking->_year = MakeInput(e, d, "Year", "Year", InputField::ContentType::Integer);
  PlaceRow(*date, 152, kField, 0);
  {
    int i = 0;
    const char* const kCaptions[] = {"Day", "Month", "Year"};
    for (InputField* field : {booking->_Day.Get(), booking->_Month.Get(), booking->_year.Get()}) {
      const Column col = ColumnOf(i, 3);
      PlaceFromTop(field, col.left, 0, col.width, kField);
      PlaceFromTop(Caption(e, s, std::string(kCaptions[i]) + "Label", kCaptions[i]), col.left, 128, col.width, 24);
      ++i;
    }
  }

  GameObject* from = MakeNode(e, s, "From");
  Transform* f = &from->transform();
  booking->_starthour = MakeInput(e, f, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_StartMinute = MakeInput(e, f, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, f, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeFromHourPlus(); });
  OnClick(MakeButton(e, f, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeFromHourMinus(); });
  OnClick(MakeButton(e, f, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteFromClick(); });
  PlaceRow(Caption(e, s, "FromLabel", "From (hour, minute)"), 224, 24);
  PlaceStepperRow(*from, 248);

  GameObject* to = MakeNode(e, s, "To");
  Transform* t = &to->transform();
  booking->_EndHour = MakeInput(e, t, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_EndMinute = MakeInput(e, t, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, t, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeToHourPlus(); });
  OnClick(MakeButton(e, t, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeToHourMinus(); });
  OnClick(MakeButton(e, t, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteToClick(); });
  PlaceRow(Caption(e, s, "ToLabel", "To (hour, minute)"), 320, 24);
  PlaceStepperRow(*to, 344);

  platform::ui::Button* next = MakeButton(e, s, "NextButton", "Check availability");
  PlaceRow(next, 472, theme::kButtonHeight);
  OnClick(next, booking, [](app::TimeManager& x) { x.checkdate(); });
  booking->_nextButton = &next->gameObject();

  // Shown while an order is open; for a map place its confirm is what orders the slot.
  GameObject* confirm = MakeNode(e, s, "OrderConfirm");
  confirm->SetActive(false);
  PlaceRow(*confirm, 552, theme::kButtonHeight + theme::kGap + theme::kTouch, 0);
  Transform* c = &confirm->transform();
  platform::ui::Button* book = MakeButton(e, c, "ConfirmButton", "Book this slot");
  booking->_confirmLabel = book->transform().Find("Text")->gameObject().GetComponent<Text>();
  PlaceRow(book, 0, theme::kButtonHeight);
  OnClick(book, booking, [](app::TimeManager& x) { x.OnTimeSet(); });
  platform::ui::Button* change = MakeSecondaryButton(e, c, "BackButton", "Change");
  PlaceRow(change, theme::kButtonHeight + theme::kGap, theme::kTouch);
  change->isCancel = true;  // Escape steps back out of the open order
  OnClick(change, booking, [](app::TimeManager& x) { x.backfromOrderConfirm(); });
  booking->OrderConfirm = confirm;

  platform::ui::Button* back = MakeTextButton(e, s, "BackButton", "Back");
  PlaceFromTop(back, 8, theme::kEdgeClear, 96, theme::kTouch);
  OnClick(back, booking, [](app::TimeManager& x) {
    x.backfromOrderConfirm();
    x.backfromtime();
    platform::nav::Navigation::Send(names::event::kCloseBooking);
  });
  return screen;
}

}  // namespace scene
