#pragma once
// One day group of the check-in history: the day, and one card per check-in of that day. The
// group grows by 200 a card and keeps 100 for its header.
#include "app/checkin/VariousDate.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace app {

class CheckInMainContent : public platform::Component {
 public:
  static constexpr float kCardHeight = 200;
  static constexpr float kHeaderHeight = 100;

  platform::Template _InnerContant;
  platform::Weak<platform::ui::Text> _date;
  platform::Weak<platform::GameObject> ParentObject;
  CheckinList _innerData;

  // The card of entry i of _innerData, filled and laid out; the list's height follows.
  void CreatInnerContent(int i);
};

}  // namespace app
