#include "scene/BookingScreen.h"

#include "app/booking/TimeManager.h"
#include "app/booking/TrafficPopup.h"
#include "platform/nav/Navigation.h"

namespace scene {

namespace {
using platform::ui::InputField;

constexpr platform::Color kIdleColor{0.8f, 0.8f, 0.8f, 1};
constexpr platform::Color kLowColor{0.2f, 0.75f, 0.3f, 1};
constexpr platform::Color kMediumColor{0.2f, 0.45f, 0.9f, 1};
constexpr platform::Color kHighColor{0.9f, 0.2f, 0.2f, 1};

// One row of the popup: the slot's text and its busy marker.
void TrafficRow(Engine& e, Transform* panel, const std::string& name, platform::Weak<platform::ui::Text>& label,
                platform::Weak<platform::ui::Image>& marker) {
  GameObject* row = MakeNode(e, panel, name);
  label = MakeText(e, &row->transform(), "Time", "");
  marker = MakeImage(e, &row->transform(), "Marker");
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
  booking->_currentTime = MakeText(e, s, "CurrentTime", "");
  platform::ui::Image* busy = MakeImage(e, s, "TimeImage");
  busy->color = kIdleColor;
  booking->_TimeImage = busy;

  // The date as three whole numbers.
  GameObject* date = MakeNode(e, s, "Date");
  Transform* d = &date->transform();
  booking->_Day = MakeInput(e, d, "Day", "Day", InputField::ContentType::Integer);
  booking->_Month = MakeInput(e, d, "Month", "Month", InputField::ContentType::Integer);
  booking->_year = MakeInput(e, d, "Year", "Year", InputField::ContentType::Integer);

  GameObject* from = MakeNode(e, s, "From");
  Transform* f = &from->transform();
  booking->_starthour = MakeInput(e, f, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_StartMinute = MakeInput(e, f, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, f, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeFromHourPlus(); });
  OnClick(MakeButton(e, f, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeFromHourMinus(); });
  OnClick(MakeButton(e, f, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteFromClick(); });

  GameObject* to = MakeNode(e, s, "To");
  Transform* t = &to->transform();
  booking->_EndHour = MakeInput(e, t, "Hour", "Hour", InputField::ContentType::Integer);
  booking->_EndMinute = MakeInput(e, t, "Minute", "Minute", InputField::ContentType::Integer);
  OnClick(MakeButton(e, t, "HourPlus", "+"), booking, [](app::TimeManager& x) { x.SetTimeToHourPlus(); });
  OnClick(MakeButton(e, t, "HourMinus", "-"), booking, [](app::TimeManager& x) { x.SetTimeToHourMinus(); });
  OnClick(MakeButton(e, t, "MinuteButton", ":00 / :30"), booking, [](app::TimeManager& x) { x.MinuteToClick(); });

  platform::ui::Button* next = MakeButton(e, s, "NextButton", "Next");
  OnClick(next, booking, [](app::TimeManager& x) { x.checkdate(); });
  booking->_nextButton = &next->gameObject();

  // Shown while an order is open; for a map place its confirm is what orders the slot.
  GameObject* confirm = MakeNode(e, s, "OrderConfirm");
  confirm->SetActive(false);
  Transform* c = &confirm->transform();
  OnClick(MakeButton(e, c, "ConfirmButton", "Book this slot"), booking, [](app::TimeManager& x) { x.OnTimeSet(); });
  OnClick(MakeButton(e, c, "BackButton", "Change"), booking, [](app::TimeManager& x) { x.backfromOrderConfirm(); });
  booking->OrderConfirm = confirm;

  OnClick(MakeButton(e, s, "BackButton", "Back"), booking, [](app::TimeManager& x) {
    x.backfromOrderConfirm();
    x.backfromtime();
    platform::nav::Navigation::Send(names::event::kCloseBooking);
  });
  return screen;
}

}  // namespace scene
