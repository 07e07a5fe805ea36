#include "scene/CalendarScreen.h"

#include "app/calendar/CalenderDataChild.h"
#include "app/calendar/CalenderDateMain.h"
#include "app/calendar/CreatCalender.h"
#include "app/map/Mapmanager.h"
#include "app/map/PositionWithLocationProvider.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/ICalendarFile.h"
#include "platform/ui/ScrollRect.h"

namespace scene {

namespace {
std::filesystem::path& FolderSlot() {
  static std::filesystem::path folder;
  return folder;
}

namespace theme = platform::render::theme;
// Today's group is tinted with the reward colour, the next visit marked in the primary one.
constexpr platform::Color kTodayColor{0xD4 / 255.0f, 0xA7 / 255.0f, 0x2C / 255.0f, 0.3f};
constexpr platform::Color kHighlightColor = theme::ToColor(theme::kPrimary);
constexpr float kCardHeight = 88;
constexpr float kActionWidth = 104;
constexpr float kOrderWidth = 124;  // room for "Map place" with the button's insets
constexpr float kDayBandHeight = 40;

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
    card->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurfaceRaised);
    PlaceInFlow(*card, kCardHeight);
    auto* child = card->AddComponent<app::CalenderDataChild>();
    // The picture on the left, the name beside it over the "Next" badge, the card's actions on
    // the right; the highlight is a stripe along the left edge.
    child->BackImage = MakeImage(e, c, "Back");
    Place(child->BackImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {64, 64});
    child->IconImage = MakeImage(e, c, "Icon");
    Place(child->IconImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {28, 0}, {32, 32});
    child->_Header = MakeText(e, c, "Header", "");
    child->_Header->color = theme::ToColor(theme::kOnSurface);
    child->_Header->fontSize = theme::kLabel;
    Place(child->_Header->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -12}, {-88 - kActionWidth - kOrderWidth - 32, 32});
    child->ButtonImage = MakeImage(e, c, "ButtonImage");
    // The card's own colour until the card is the next visit, which paints the stripe.
    child->ButtonImage->color = theme::ToColor(theme::kSurfaceRaised);
    Place(child->ButtonImage->gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {4, -16});
    child->ButtonColor = kHighlightColor;
    GameObject* time = MakeNode(e, c, "Time");
    Place(*time, {0, 1}, {0, 1}, {0, 1}, {88, -48}, {64, 24});
    MakeText(e, &time->transform(), "Text", "Next")->color = theme::ToColor(theme::kPrimaryText);
    time->SetActive(false);
    child->_TimeObject = time;
    // The check-in is the card's own control, open for every entry; the order button only
    // wakes for places found on the map, which have no category of their own.
    platform::ui::Button* checkIn = MakeButton(e, c, "CheckInButton", "Check in");
    Place(checkIn->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {kActionWidth, 40});
    OnClick(checkIn, child, [](app::CalenderDataChild& x) { x.OnCalenderClick(); });
    platform::ui::Button* order = MakeSecondaryButton(e, c, "OrderButton", "Map place");
    Place(order->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20 - kActionWidth, 0}, {kOrderWidth, 40});
    order->interactable = false;
    child->_orderbutton = order;
    order->onClick.AddListener([] {
      app::Mapmanager::Instance().ShowDialoguePopup(
          "This place was found on the map and has no Waymark category, so it does not count for category "
          "progress. Check in here during your booked hour.");
    });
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
    // The day's heading band: the day of the month and the weekday on one line, on the
    // screen's own colour unless the day is today, which tints the band.
    GameObject* band = MakeNode(e, d, "Back");
    PlaceInFlow(*band, kDayBandHeight);
    group->_BackImage = band->AddComponent<platform::ui::Image>();
    group->_BackImage->color = theme::ToColor(theme::kBackground);
    group->_todayColor = kTodayColor;
    group->_Date = MakeText(e, &band->transform(), "Date", "");
    group->_Date->fontSize = theme::kHeading;
    Place(group->_Date->gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {12, 0}, {44, 0});
    group->_Day = MakeText(e, &band->transform(), "Day", "");
    Place(group->_Day->gameObject(), {0, 0}, {1, 1}, {0, 0.5f}, {60, 0}, {-72, 0});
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
  PlaceFill(*screen);
  // The header: back, the month shown, its month and year selectors and actions; the day
  // groups below.
  calendar->ViewDate = MakeText(e, s, "ViewDate", "");
  calendar->ViewDate->fontSize = theme::kHeading;
  PlaceFromTop(calendar->ViewDate.Get(), 136, theme::kEdgeClear, 380, theme::kTouch);
  calendar->_Month = MakeDropdown(e, s, "Month", MonthNames());
  calendar->_Year = MakeDropdown(e, s, "Year", {});
  // The day groups scroll down to the screen's bottom edge, so a month of many visits reaches
  // its last one and a taller screen shows more of them. The controller empties the list's
  // object, which must hold nothing but day groups: the scrollbar sits beside it.
  calendar->ParentObject = MakeNode(e, s, "Days");
  PlaceFill(*calendar->ParentObject.Get(), theme::kMargin, theme::kEdgeClear, theme::kMargin, 232);
  auto* days = calendar->ParentObject->AddComponent<platform::ui::ScrollRect>();
  days->verticalScrollbar = MakeNode(e, s, "DaysScrollbar")->AddComponent<platform::ui::Scrollbar>();
  calendar->MainDatePrefeb = DayTemplate(e);
  if (userMarker) calendar->_positionWithMap = userMarker->GetComponent<app::PositionWithLocationProvider>();
  calendar->_exportFolder = CalendarFolder();
  calendar->_exportText = MakeText(e, s, "ExportStatus", "");
  calendar->_exportText->fontSize = theme::kCaption;
  calendar->_exportText->color = theme::ToColor(theme::kMuted);
  PlaceRow(calendar->_exportText.Get(), 200, 24);
  // An empty month says so under the header, with the way back to the map's search.
  const EmptyState empty = MakeEmptyState(e, s, "Search a place");
  PlaceRow(*empty.root, 240, 104);
  empty.action->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kCloseCalendar); });
  calendar->_emptyState = empty.root;
  calendar->_emptyText = empty.message;
  platform::Weak<app::CreatCalender> weak(calendar);
  int column = 0;
  for (platform::ui::Dropdown* d : {calendar->_Month.Get(), calendar->_Year.Get()}) {
    const Column col = ColumnOf(column++, 2);
    PlaceFromTop(d, col.left, 88, col.width, theme::kTouch);
    d->onValueChanged.AddListener([weak](int) {
      if (auto* c = weak.Get()) c->OnNewValueAdd();
    });
  }
  platform::ui::Button* today = MakeSecondaryButton(e, s, "TodayButton", "This month");
  PlaceFromTop(today, ColumnOf(0, 2).left, 144, ColumnOf(0, 2).width, theme::kTouch);
  OnClick(today, calendar, [](app::CreatCalender& x) { x.OnDateSet(); });
  platform::ui::Button* exportButton = MakeSecondaryButton(e, s, "ExportButton", "Save to calendar");
  PlaceFromTop(exportButton, ColumnOf(1, 2).left, 144, ColumnOf(1, 2).width, theme::kTouch);
  OnClick(exportButton, calendar, [](app::CreatCalender& x) { x.OnExportClick(); });
  platform::ui::Button* back = MakeSecondaryButton(e, s, "BackButton", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  back->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kCloseCalendar); });

  // Opening from the map screen's drawer shows this month's visits.
  if (mapScreen) {
    platform::Transform* drawer = mapScreen->transform().Find(names::object::kBottomDrawer);
    OnClick(MakeButton(e, drawer ? drawer : &mapScreen->transform(), "CalendarButton", "Calendar"), calendar,
            [](app::CreatCalender& x) {
              platform::nav::Navigation::Send(names::event::kOpenCalendar);
              x.OnDateSet();
            });
  }
  return screen;
}

}  // namespace scene
