#pragma once
// The component of the "TrafficPopup": four slots around the chosen one with a marker each
// coloured by how busy the backend says it is, the chosen slot in the second row, and the
// confirmation that orders it.
#include <string>

#include "app/backend/ResponseRecords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class TrafficPopup : public platform::Component {
 public:
  platform::Color _High, _Medium, _Low;  // the signs "red", "blue" and "green"
  platform::Weak<platform::ui::Text> FirstTime, SecondTime, ThirdTime, FourTime;
  platform::Weak<platform::ui::Image> first, second, Third, Forth;
  // The busy level of each row as a word beside its marker, so colour is never the only sign.
  platform::Weak<platform::ui::Text> FirstLevel, SecondLevel, ThirdLevel, FourLevel;
  // The confirm button's label, which names the slot it books ("Book 14:00–15:00").
  platform::Weak<platform::ui::Text> _confirmLabel;
  CheckAvailabilityResponse _checkavailablity;

  // Fills the rows from the booking screen's last availability answer.
  void OnPopupShow();
  // Colours `setImage` by a sign text; an unknown sign leaves it as it is.
  void SetSideImage(const std::string& response, platform::ui::Image* setImage) const;
  // The word for a sign text ("Quiet", "Busy", "Very busy"); empty for an unknown sign.
  static std::string BusyWord(const std::string& response);
  void OnYesClick();
};

}  // namespace app
