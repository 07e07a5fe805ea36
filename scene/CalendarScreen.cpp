#include "scene/CalendarScreen.h"

#include "app/calendar/CalenderDataChild.h"
#include "app/calendar/CalenderDateMain.h"
#include "app/calendar/CreatCalender.h"
#include "app/map/PositionWithLocationProvider.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/ICalendarFile.h"

namespace scene {

namespace {
std::filesystem::path& FolderSlot() {
  static std::filesystem::path folder;
  return folder;
}

constexpr platform::Color kTodayColor{1.0f, 0.85f, 0.4f, 1};
constexpr platform::Color kHighlightColor{0.2f, 0.6f, 1.0f, 1};

std::vector<std::string> MonthNames() {
  return {"January", "February", "March",     "April",   "May",      "June",
          "July",    "August",   "September", "October", "November", "December"};
}

// One entry card: the place's name and icon, the check-in control and the time badge shown
// on today's next entry.
platform::Template CardTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = MakeNode(e, parent, "Card");
    Transform* c = &card->transform();
    card->GetComponent<platform::ui::RectTransform>()->sizeDelta = {600, 150};
    auto* child = card->AddComponent<app::CalenderDataChild>();
    child->BackImage = MakeImage(e, c, "Back");
    child->IconImage = MakeImage(e, c, "Icon");
    child->_Header = MakeText(e, c, "Header", "");
    child->_Header->color = platform::Color::Gray();
    child->ButtonImage = MakeImage(e, c, "ButtonImage");
    child->ButtonColor = kHighlightColor;
    GameObject* time = MakeNode(e, c, "Time");
    MakeText(e, &time->transform(), "Text", "Next");
    time->SetActive(false);
    child->_TimeObject = time;
    // The check-in is the card's own control, open for every entry; the order button only
    // wakes for places found on the map, which have no category of their own.
    OnClick(MakeButton(e, c, "CheckInButton", "Check in"), child,
            [](app::CalenderDataChild& x) { x.OnCalenderClick(); });
    platform::ui::Button* order = MakeButton(e, c, "OrderButton", "Map place");
    order->interactable = false;
    child->_orderbutton = order;
    return card;
  };
}

// One day group: day of month, weekday, background and the list of cards.
platform::Template DayTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* day = MakeNode(e, parent, "DayGroup");
    Transform* d = &day->transform();
    auto* group = day->AddComponent<app::CalenderDateMain>();
    group->rt = day->GetComponent<platform::ui::RectTransform>();
    group->rt->sizeDelta = {640, app::CalenderDateMain::HeightFor(0)};
    group->_BackImage = MakeImage(e, d, "Back");
    group->_todayColor = kTodayColor;
    group->_Date = MakeText(e, d, "Date", "");
    group->_Day = MakeText(e, d, "Day", "");
    group->ParentObject = MakeNode(e, d, "Cards");
    group->ChilddatePrefeb = CardTemplate(e);
    return day;
  };
}
}  // namespace

void SetCalendarFolder(std::filesystem::path folder) { FolderSlot() = std::move(folder); }
std::filesystem::path CalendarFolder() {
  return FolderSlot().empty() ? platform::storage::ICalendarFile::DefaultFolder() : FolderSlot();
}

GameObject* BuildCalendarScreen(Engine& e, Transform* screens, GameObject* mapScreen, GameObject* userMarker) {
  GameObject* screen = MakeNode(e, screens, names::screen::kCalendar);
  screen->SetActive(false);
  Transform* s = &screen->transform();
  auto* calendar = screen->AddComponent<app::CreatCalender>();
  calendar->ViewDate = MakeText(e, s, "ViewDate", "");
  calendar->_Month = MakeDropdown(e, s, "Month", MonthNames());
  calendar->_Year = MakeDropdown(e, s, "Year", {});
  calendar->ParentObject = MakeNode(e, s, "Days");
  calendar->MainDatePrefeb = DayTemplate(e);
  if (userMarker) calendar->_positionWithMap = userMarker->GetComponent<app::PositionWithLocationProvider>();
  calendar->_exportFolder = CalendarFolder();
  calendar->_exportText = MakeText(e, s, "ExportStatus", "");
  platform::Weak<app::CreatCalender> weak(calendar);
  for (platform::ui::Dropdown* d : {calendar->_Month.Get(), calendar->_Year.Get()})
    d->onValueChanged.AddListener([weak](int) {
      if (auto* c = weak.Get()) c->OnNewValueAdd();
    });
  OnClick(MakeButton(e, s, "TodayButton", "This month"), calendar, [](app::CreatCalender& x) { x.OnDateSet(); });
  OnClick(MakeButton(e, s, "ExportButton", "Save to calendar"), calendar,
          [](app::CreatCalender& x) { x.OnExportClick(); });
  MakeButton(e, s, "BackButton", "Back")->onClick.AddListener([] {
    platform::nav::Navigation::Send(names::event::kCloseCalendar);
  });

  // Opening from the map screen's drawer shows this month's visits.
  if (mapScreen) {
    platform::Transform* drawer = mapScreen->transform().Find("BottomDrawer");
    OnClick(MakeButton(e, drawer ? drawer : &mapScreen->transform(), "CalendarButton", "Calendar"), calendar,
            [](app::CreatCalender& x) {
              platform::nav::Navigation::Send(names::event::kOpenCalendar);
              x.OnDateSet();
            });
  }
  return screen;
}

}  // namespace scene
