#pragma once
// One day group of the calendar: the day's date and weekday, one entry card per entry, the
// colour of today's group and the highlight of today's next entry.
#include <string>
#include <vector>

#include "app/backend/ResponseRecords.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace app {

class CalenderDateMain : public platform::Component {
 public:
  // The group's height for n cards: a header and footer of 80, 150 a card, and 30 between
  // cards (30 as well below a single one).
  static float HeightFor(int cards);

  platform::Weak<platform::ui::Text> _Day;
  platform::Weak<platform::ui::Text> _Date;
  platform::Template ChilddatePrefeb;
  platform::Weak<platform::GameObject> ParentObject;
  std::vector<platform::Weak<platform::GameObject>> _childDate;
  platform::Color _todayColor = platform::Color::White();
  platform::Weak<platform::ui::Image> _BackImage;
  bool _todaybool = false;
  bool _Hourset = false;
  platform::map::LatLon _latlong;
  platform::Weak<platform::ui::RectTransform> rt;

  void CreatChildObject(const CalenderCheckinData& _data);
  void DateToday();
};

}  // namespace app
