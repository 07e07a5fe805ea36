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
constexpr float kField = 56;

// A stepper row: the hour and minute fields, the hour's + and - and the minute toggle, left
// to right on the grid.
void PlaceStepperRow(GameObject& row, float top) {
  PlaceRow(row, top, kField, 0);
  constexpr float kWidths[] = {96, 96, 64, 64, 140};
  const char* const kParts[] = {"Hour", "Minute", "HourPlus", "HourMinus", "MinuteButton"};
  float left = theme::kMargin;
  for (std::size_t i = 0; i < std::size(kParts); ++i) {
    if (Transform* part = row.transform().Find(kParts[i]))
      PlaceFromTop(part->gameObject(), left, 0, kWidths[i], kField);
    left += kWidths[i] + theme::kGap;
  }
}

// One row of the popup: the slot's text and its busy marker.
void TrafficRow(Engine& e, Transform* panel, const std::string& name, platform::Weak<platform::ui::Text>& label,
                platform::Weak<platform::ui::Image>& marker) {
  GameObject* row = MakeNode(e, panel, name);
  PlaceInFlow(*row, 40);
  label = MakeText(e, &row->transform(), "Time", "");
  PlaceFill(label->gameObject(), 32, 0, 0, 0);
  marker = MakeImage(e, &row->transform(), "Marker");
  Place(marker->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {20, 20});
}

void BuildTrafficPopup(Engine& e, Transform* popups) {
  platform::nav::Popup* popup = MakePopup(e, popups, names::popup::kTraffic, 0);
  Transform* panel = &popup->content.Get()->transform();
  auto* traffic = popup->gameObject().AddComponent<app::TrafficPopup>();
  traffic->_Low = kLowColor;
  traffic->_Medium = kMediumColor;
  traffic->_High = kHighColor;
  TrafficRow(e, panel, "Row1", traffic->FirstTime, traffic->first);
  TrafficRow(e, panel, "Row2", traffic->SecondTime, traffic->second);
  TrafficRow(e, panel, "Row3", traffic->ThirdTime, traffic->Third);
  TrafficRow(e, panel, "Row4", traffic->FourTime, traffic->Forth);
  // Confirming orders the slot and closes the popup; the order-confirm panel stays behind it
  // so a refused order can be confirmed again.
  platform::Weak<platform::nav::Popup> weakPopup(popup);
  OnClick(MakeButton(e, panel, "YesButton", "Book"), traffic, [weakPopup](app::TrafficPopup& x) {
    x.OnYesClick();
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
  // Back at the top left; the date in one row; the start and end steppers; the clock label
  // beside its busy sign; the check as the primary action.
  booking->_currentTime = MakeText(e, s, "CurrentTime", "");
  PlaceFromTop(booking->_currentTime.Get(), 64, 384, 452, 32);
  platform::ui::Image* busy = MakeImage(e, s, "TimeImage");
  busy->color = kIdleColor;
  PlaceFromTop(busy, theme::kMargin, 388, 24, 24);
  booking->_TimeImage = busy;

  // The date as three whole numbers.
  GameObject* date = MakeNode(e, s, "Date");
  Transform* d = &date->transform();
  booking->_Day = MakeInput(e, d, "Day", "Day", InputField::ContentType::Integer);
  booking->_Month = MakeInput(e, d, "Month", "Month", InputField::ContentType::Integer);
  booking->_year = MakeInput(e, d, "Year", "Year", InputField::ContentType::Integer);
  PlaceRow(*date, 96, kField, 0);
  {
    int i = 0;
    for (InputField* field : {booking->_Day.Get(), booking->_Month.Get(), booking->_year.Get()}) {
      const Column col = ColumnOf(i++, 3);
      PlaceFromTop(field, col.left, 0, col.width, kField);
    }
  }

  GameObject* from = MakeNode(e, s, "From");
  Transform* f = &from->transform();
  booking->_starthour = MakeInput(e, f, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_StartMinute = MakeInput(e, f, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, f, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeFromHourPlus(); });
  OnClick(MakeButton(e, f, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeFromHourMinus(); });
  OnClick(MakeButton(e, f, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteFromClick(); });
  Text* fromLabel = MakeText(e, s, "FromLabel", "From");
  fromLabel->fontSize = theme::kLabel;
  fromLabel->color = theme::ToColor(theme::kMuted);
  PlaceRow(fromLabel, 168, 24);
  PlaceStepperRow(*from, 192);

  GameObject* to = MakeNode(e, s, "To");
  Transform* t = &to->transform();
  booking->_EndHour = MakeInput(e, t, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_EndMinute = MakeInput(e, t, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, t, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeToHourPlus(); });
  OnClick(MakeButton(e, t, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeToHourMinus(); });
  OnClick(MakeButton(e, t, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteToClick(); });
  Text* toLabel = MakeText(e, s, "ToLabel", "To");
  toLabel->fontSize = theme::kLabel;
  toLabel->color = theme::ToColor(theme::kMuted);
  PlaceRow(toLabel, 272, 24);
  PlaceStepperRow(*to, 296);

  platform::ui::Button* next = MakeButton(e, s, "NextButton", "Next");
  PlaceRow(next, 440, theme::kButtonHeight);
  OnClick(next, booking, [](app::TimeManager& x) { x.checkdate(); });
  booking->_nextButton = &next->gameObject();

  // Shown while an order is open; for a map place its confirm is what orders the slot.
  GameObject* confirm = MakeNode(e, s, "OrderConfirm");
  confirm->SetActive(false);
  PlaceRow(*confirm, 520, theme::kButtonHeight + theme::kGap + theme::kTouch, 0);
  Transform* c = &confirm->transform();
  platform::ui::Button* book = MakeButton(e, c, "ConfirmButton", "Book this slot");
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
