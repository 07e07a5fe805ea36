#pragma once
// One entry card of the calendar: the place's name and icon, the highlight of today's next
// entry, and the check-in at the entry's place. The day group fills it; the card only loads
// its pictures and runs the check-in.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class CalenderDataChild : public platform::Component {
 public:
  platform::Weak<platform::ui::Text> _Header;
  platform::Weak<platform::ui::Image> IconImage;
  platform::Weak<platform::ui::Image> BackImage;
  std::string UserID;
  std::string GooglePlaceID;
  platform::Weak<platform::ui::Button> _orderbutton;
  platform::Weak<platform::GameObject> _TimeObject;
  platform::Weak<platform::ui::Image> ButtonImage;
  platform::Color ButtonColor = platform::Color::White();
  platform::map::LatLon _latlong;

  void SetIcon(const std::string& url);
  void SetBackGroundImage(const std::string& BackURL);
  void SetColor();
  void OnCalenderClick();
  void OnCheckinResponse(const std::string& message);

 protected:
  void OnEnable() override;

 private:
  void Load(const std::string& url, platform::Weak<platform::ui::Image> target, const char* routine);
};

}  // namespace app
