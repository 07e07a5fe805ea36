/*
 * Copies the booking screen's last availability answer into the popup, writes its four time slots
 * with a coloured marker for each, and hands the chosen slot's colour back to TimeManager. The yes
 * button then tells the same TimeManager instance to set the time.
 */
#include "app/booking/TrafficPopup.h"

#include "app/booking/TimeManager.h"
#include "platform/engine/Debug.h"

namespace app {

using platform::Debug;

void TrafficPopup::OnPopupShow() {
  Debug::Log("Popup show");
  TimeManager& booking = TimeManager::Instance();
  _checkavailablity = booking._checkresponse;
  const CheckAvailabilityResponse& r = _checkavailablity;
  // The chosen slot sits in the second row, between the hour before and the hours after.
  const struct {
    const std::string& slot;
    const std::string& sign;
    platform::Weak<platform::ui::Text>& label;
    platform::Weak<platform::ui::Image>& marker;
  } rows[] = {{r.first_slot, r.first_slot_sign, FirstTime, first},
              {r.current_slot, r.current_slot_sign, SecondTime, second},
              {r.second_slot, r.second_slot_sign, ThirdTime, Third},
              {r.third_slot, r.third_slot_sign, FourTime, Forth}};
  for (const auto& row : rows) {
    if (auto* label = row.label.Get()) label->text = row.slot;
    SetSideImage(row.sign, row.marker.Get());
  }
  Debug::Log("Forth slot" + r.fourth_slot);
  // Has to follow the loop, because it reads the colour the loop has just given the second marker:
  // with a current_slot_sign of "green", _Low is what gets passed on.
  if (auto* chosen = second.Get()) booking.OnTrafficCheck(chosen->color);
}

void TrafficPopup::SetSideImage(const std::string& response, platform::ui::Image* setImage) const {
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
