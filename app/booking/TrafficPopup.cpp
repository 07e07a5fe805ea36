/*
 * Shows the last availability answer as four rows and passes the chosen row's colour and word back
 * to the booking screen. TimeManager must have stored the answer before OnPopupShow runs;
 * OnYesClick returns control to TimeManager, which places the order.
 */
#include "app/booking/TrafficPopup.h"

#include "app/booking/TimeManager.h"
#include "platform/engine/Debug.h"

namespace app {

using platform::Debug;

namespace {
// "14:00-15:00" as a range is written, with an en dash.
std::string SlotRange(std::string slot) {
  // Only the first hyphen is replaced; a text without one comes back unchanged.
  if (const auto dash = slot.find('-'); dash != std::string::npos) slot.replace(dash, 1, "\u2013");
  return slot;
}
}  // namespace

void TrafficPopup::OnPopupShow() {
  Debug::Log("Popup show");
  TimeManager& booking = TimeManager::Instance();
  // A copy of the popup's own, which the rows below refer to.
  _checkavailablity = booking._checkresponse;
  const CheckAvailabilityResponse& r = _checkavailablity;
  // The chosen slot sits in the second row, between the hour before and the hours after.
  const struct {
    const std::string& slot;
    const std::string& sign;
    platform::Weak<platform::ui::Text>& label;
    platform::Weak<platform::ui::Image>& marker;
    platform::Weak<platform::ui::Text>& level;
  } rows[] = {{r.first_slot, r.first_slot_sign, FirstTime, first, FirstLevel},
              {r.current_slot, r.current_slot_sign, SecondTime, second, SecondLevel},
              {r.second_slot, r.second_slot_sign, ThirdTime, Third, ThirdLevel},
              {r.third_slot, r.third_slot_sign, FourTime, Forth, FourLevel}};
  for (const auto& row : rows) {
    if (auto* label = row.label.Get()) label->text = row.slot;
    SetSideImage(row.sign, row.marker.Get());
    // The word follows the marker: an unknown sign leaves both as they were.
    const std::string word = BusyWord(row.sign);
    if (auto* level = row.level.Get(); level && !word.empty()) level->text = word;
  }
  // The fourth slot has no row and is only logged.
  Debug::Log("Forth slot" + r.fourth_slot);
  if (auto* confirm = _confirmLabel.Get()) confirm->text = "Book " + SlotRange(r.current_slot);
  // Has to follow the loop, which paints this marker. After an unknown sign, the colour and word
  // passed on are those the row already had.
  if (auto* chosen = second.Get()) booking.OnTrafficCheck(chosen->color);
  if (auto* level = SecondLevel.Get()) booking.ShowBusyWord(level->text);
}

// The match is exact, so "Green" counts as unknown.
std::string TrafficPopup::BusyWord(const std::string& response) {
  if (response == "green") return "Quiet";
  if (response == "blue") return "Busy";
  if (response == "red") return "Very busy";
  return {};
}

void TrafficPopup::SetSideImage(const std::string& response, platform::ui::Image* setImage) const {
  // A row may lack its marker; its texts are still filled.
  if (!setImage) return;
  if (response == "green") {
    setImage->color = _Low;
  } else if (response == "red") {
    setImage->color = _High;
  } else if (response == "blue") {
    setImage->color = _Medium;
  }
}

void TrafficPopup::OnYesClick() {
  Debug::Log("clcik");
  TimeManager::Instance().OnTimeSet();
}

}  // namespace app
