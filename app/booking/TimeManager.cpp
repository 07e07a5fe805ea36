/*
 * Turns the typed date and slot into an order with the backend. Control runs from checkdate, which
 * refuses a start before now, to OnNextClick, which fixes the date and the hours in members; a
 * backend place then waits for an availability answer, a map place goes straight to the confirm
 * panel, and OnTimeSet places the order. The later steps build their times from those members, so
 * OnNextClick has to run before them. Inorder marks a slot as chosen: while it is set,
 * _currentTime shows the slot instead of the running clock.
 */
#include "app/booking/TimeManager.h"

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/booking/TrafficPopup.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ControlValues.h"

namespace app {

using platform::Debug;

namespace {
constexpr int kLastHour = 24;  // the hours of a day run 1..24 on this screen

using platform::ui::TextOf;

// Writes through the weak reference, so a field that is unset or already destroyed is skipped.
void SetTextOf(const platform::Weak<platform::ui::InputField>& field, std::string text) {
  if (auto* f = field.Get()) f->SetText(std::move(text));
}

// The hours form a circle 1..24; a value outside it is left for the user to correct.
void StepHour(const platform::Weak<platform::ui::InputField>& field, int step) {
  const auto v = platform::ParseWholeNumber(TextOf(field));
  // Text that is not a whole number, an empty field included, stays as typed.
  if (!v) return;
  if (step > 0) {
    // Stepping up, 23 gives 24 and 24 wraps to 1, while 25 matches neither branch and stays.
    if (*v < kLastHour)
      SetTextOf(field, std::to_string(*v + 1));
    else if (*v == kLastHour)
      SetTextOf(field, "1");
  } else {
    // Stepping down, 2 gives 1 and 1 wraps to 24, while 0 matches neither branch and stays.
    if (*v >= 2)
      SetTextOf(field, std::to_string(*v - 1));
    else if (*v == 1)
      SetTextOf(field, std::to_string(kLastHour));
  }
}

// Flips between the half and the full hour by the number, not the text; another minute such as 15
// stays as typed.
void ToggleMinute(const platform::Weak<platform::ui::InputField>& field) {
  const auto v = platform::ParseWholeNumber(TextOf(field));
  if (!v) return;
  if (*v == 30)
    SetTextOf(field, "00");
  else if (*v == 0)
    SetTextOf(field, "30");
}

// Expects an hour in 1..24: 9 gives 10 and 24 wraps to 1.
int HourAfter(int hour) { return hour == kLastHour ? 1 : hour + 1; }
}  // namespace

void TimeManager::Start() {
  platform::nav::Popup::Find(_TrafficPopup, names::popup::kTraffic);
  // Taken before a busy level has coloured the image; backfromtime and OrderAnswer restore this
  // colour.
  if (auto* image = _TimeImage.Get()) originalColor = image->color;
}

// Copied at each enabling, so a change of user is picked up the next time the screen is enabled.
void TimeManager::OnEnable() { UserID = UIManager::Instance().UserHistoryData._data.id; }

void TimeManager::FixedUpdate() {
  // The clock and the chosen slot share one label, so without this test the next tick would
  // overwrite the slot.
  if (Inorder) return;
  if (auto* label = _currentTime.Get()) {
    const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
    label->text = "Now -" + std::to_string(now.hour) + ":" + std::to_string(now.minute);
  }
}

// The place name must be set before this runs, since the title is taken from it. At 14:20 the
// preset slot is 15:00 to 16:00; at 23:20 it is 24:00 to 1:00, the end wrapping in HourAfter.
void TimeManager::CurrentTime() {
  if (auto* title = _title.Get()) title->text = GooglePlaceName.empty() ? "Book a visit" : GooglePlaceName;
  const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
  SetTextOf(_Day, std::to_string(now.day));
  SetTextOf(_Month, std::to_string(now.month));
  SetTextOf(_year, std::to_string(now.year));
  // The next full hour; 23:xx gives 24:00, which the backend reads as midnight.
  const int from = now.hour + 1;
  SetTextOf(_starthour, std::to_string(from));
  SetTextOf(_StartMinute, "00");
  SetTextOf(_EndHour, std::to_string(HourAfter(from)));
  SetTextOf(_EndMinute, "00");
}

void TimeManager::SetTimeFromHourPlus() { StepHour(_starthour, +1); }
void TimeManager::SetTimeFromHourMinus() { StepHour(_starthour, -1); }
void TimeManager::SetTimeToHourPlus() { StepHour(_EndHour, +1); }
void TimeManager::SetTimeToHourMinus() { StepHour(_EndHour, -1); }
void TimeManager::MinuteFromClick() { ToggleMinute(_StartMinute); }
void TimeManager::MinuteToClick() { ToggleMinute(_EndMinute); }

// Compares the start with the local clock from the year down to the minute and ends in a popup, in
// OnNextClick, or silently at a field that is not a number. With the clock at 14:20 today, 15:00
// passes on the hour alone, while 14:00 ties there and is refused on the minute.
void TimeManager::checkdate() {
  const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
  // Each field is read only when the fields before it tie with today, so a later year
  // passes whatever the rest holds.
  const auto year = platform::ParseWholeNumber(TextOf(_year));
  if (!year) return;
  if (*year < now.year) {
    UIManager::Instance().ShowInternetPop("Please set proper year");
    return;
  }
  if (*year > now.year) {
    OnNextClick();
    return;
  }
  Debug::Log("today :::" + std::to_string(now.year) + "-" + std::to_string(now.month) + "-" + std::to_string(now.day));
  const auto month = platform::ParseWholeNumber(TextOf(_Month));
  if (!month) return;
  if (*month < now.month) {
    UIManager::Instance().ShowInternetPop("Please set proper month");
    return;
  }
  if (*month > now.month) {
    OnNextClick();
    return;
  }
  const auto day = platform::ParseWholeNumber(TextOf(_Day));
  if (!day) return;
  if (*day < now.day) {
    UIManager::Instance().ShowInternetPop("Please set proper day");
    return;
  }
  if (*day > now.day) {
    OnNextClick();
    return;
  }
  // The start hour runs 1..24 and the clock's 0..23, so 24 (midnight) passes at 00:xx.
  const auto hour = platform::ParseWholeNumber(TextOf(_starthour));
  if (!hour) return;
  Debug::Log("Hour from " + std::to_string(*hour) + "current hour " + std::to_string(now.hour));
  if (*hour < now.hour) {
    UIManager::Instance().ShowInternetPop("Please set proper Hour");
    return;
  }
  if (*hour > now.hour) {
    OnNextClick();
    return;
  }
  const auto minute = platform::ParseWholeNumber(TextOf(_StartMinute));
  if (!minute) return;
  // Only a start within the current hour gets here; the current minute itself still passes.
  if (*minute < now.minute) {
    UIManager::Instance().ShowInternetPop("Please set proper Minute");
    return;
  }
  OnNextClick();
}

// The hour dates from the last OnNextClick, but the minute is read from the field at each call, so
// a later minute edit shows up here and a later hour edit does not.
std::string TimeManager::StartTimeText() const { return std::to_string(starthour) + ":" + TextOf(_StartMinute); }
// Using the start minute here too keeps the slot one hour long: 9:30 gives 10:30, and 24:30 gives
// 1:30.
std::string TimeManager::EndTimeText() const { return std::to_string(endhour) + ":" + TextOf(_StartMinute); }
std::string TimeManager::SlotLabel() const {
  return std::to_string(starthour) + ":" + TextOf(_StartMinute) + "-" + TextOf(_EndHour) + ":" + TextOf(_EndMinute);
}

void TimeManager::OnNextClick() {
  _daystring = TextOf(_Day);
  _monthstring = TextOf(_Month);
  _yearstring = TextOf(_year);
  _Date = _yearstring + "-" + _monthstring + "-" + _daystring;
  const auto hour = platform::ParseWholeNumber(TextOf(_starthour));
  // Without a readable hour nothing is sent and the old hours stay, though the date members are
  // already replaced.
  if (!hour) return;
  starthour = *hour;
  endhour = HourAfter(starthour);
  Debug::Log("start time" + StartTimeText());
  Debug::Log("end time" + EndTimeText());
  Debug::Log("User Id" + UserID);
  Debug::Log("Place id" + PlaceID);
  Debug::Log("Date" + _Date);
  // A backend place opens the confirm panel only once its answer arrives, in
  // CheckAvailableResponse. A map place is not yet known to the backend, so there is nothing to
  // ask and the panel opens at once.
  if (_placeType == PlaceType::CalegoryPlace) {
    APIManager::Instance().OnCheckAvailable(UserID, PlaceID, _Date, StartTimeText(), EndTimeText(),
                                            BindText(this, &TimeManager::CheckAvailableResponse));
    return;
  }
  if (auto* panel = OrderConfirm.Get()) panel->SetActive(true);
  Inorder = true;
  if (auto* label = _currentTime.Get()) label->text = SlotLabel();
  if (auto* label = _confirmLabel.Get()) label->text = "Book " + StartTimeText() + "\u2013" + EndTimeText();
}

void TimeManager::CheckAvailableResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CheckAvailabilityResponse>(message, "availability response");
  if (!decoded) return;
  // Stored before OnTimeSelected, because the popup fills its rows from this member.
  _checkresponse = *decoded;
  OnTimeSelected();
  if (auto* panel = OrderConfirm.Get()) panel->SetActive(true);
}

void TimeManager::OnTimeSelected() {
  platform::nav::Popup* popup = platform::nav::Popup::Find(_TrafficPopup, names::popup::kTraffic);
  if (popup) popup->Show();
  Inorder = true;
  if (auto* label = _currentTime.Get()) label->text = SlotLabel();
  if (auto* label = _confirmLabel.Get()) label->text = "Book " + StartTimeText() + "\u2013" + EndTimeText();
  // Comes last because it calls back into this object to set the colour and the busy word. Without
  // a popup the labels still name the slot, but no busy level is shown.
  if (auto* traffic = popup ? popup->gameObject().GetComponent<TrafficPopup>() : nullptr) traffic->OnPopupShow();
}

// A map place takes two requests: this one registers it, and AddGoogleResponse sends the order
// once the new id is known.
void TimeManager::OnTimeSet() {
  if (_placeType == PlaceType::CalegoryPlace) {
    APIManager::Instance().OnOrderPlace(UserID, PlaceID, _Date, StartTimeText(), EndTimeText(), "category",
                                        BindText(this, &TimeManager::OnBackendOrderplace));
    return;
  }
  Debug::Log("latitude and longitude :" + Latitude + " " + Longitude);
  APIManager::Instance().OnGoolePlaceAdded(UserID, GooglePlaceName, Latitude, Longitude,
                                           BindText(this, &TimeManager::AddGoogleResponse));
}

void TimeManager::AddGoogleResponse(const std::string& message) {
  auto decoded = DecodeAccepted<GooglePlaceAddResponse>(message, "place registration response");
  if (!decoded) return;
  // Any status but "1" ends here without an order; Inorder is untouched, so the slot stays chosen.
  if (decoded->status_code != "1") return;
  // The backend's id serves this order only; PlaceID keeps the geocoder's feature id.
  APIManager::Instance().OnOrderPlace(UserID, decoded->data.place_id, _Date, StartTimeText(), EndTimeText(),
                                      "google_place", BindText(this, &TimeManager::OrderPlaceResponse));
}

void TimeManager::OnBackendOrderplace(const std::string& message) { OrderAnswer(message); }

void TimeManager::OrderPlaceResponse(const std::string& message) {
  Debug::Log("Order place response ::" + message);
  OrderAnswer(message);
}

// Shared end of both order paths. Once the answer is decoded, it announces the event, shows the
// backend's message and returns the screen to its state before a slot was chosen.
void TimeManager::OrderAnswer(const std::string& message) {
  auto decoded = DecodeAccepted<app::OrderPlaceResponse>(message, "order response");
  if (!decoded) return;
  // A refused order keeps the order open, so the user can confirm again.
  platform::nav::Navigation::Send(names::event::kTimeSet);
  UIManager::Instance().ShowInternetPop(decoded->message);
  // Lets FixedUpdate show the running clock again.
  Inorder = false;
  if (auto* image = _TimeImage.Get()) image->color = originalColor;
  ShowBusyWord("");
  if (auto* panel = OrderConfirm.Get()) panel->SetActive(false);
}

// Closes the panel only: Inorder stays set, so the label keeps the slot until backfromtime or a
// completed order clears it.
void TimeManager::backfromOrderConfirm() {
  if (auto* panel = OrderConfirm.Get()) panel->SetActive(false);
}

// Gives up the chosen slot. The colour and the word are reset together, so neither is left
// describing a slot that is no longer chosen.
void TimeManager::backfromtime() {
  Inorder = false;
  if (auto* image = _TimeImage.Get()) image->color = originalColor;
  ShowBusyWord("");
}

// Called by the traffic popup with the colour of the chosen slot's marker.
void TimeManager::OnTrafficCheck(platform::Color color) {
  if (auto* image = _TimeImage.Get()) image->color = color;
}

void TimeManager::ShowBusyWord(const std::string& word) {
  if (auto* label = _busyWord.Get()) label->text = word;
}

void TimeManager::NextButtonActiveStatus(bool status) {
  if (auto* button = _nextButton.Get()) button->SetActive(status);
}

}  // namespace app
