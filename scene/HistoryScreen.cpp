#include "scene/HistoryScreen.h"

#include "app/checkin/CheckIn.h"
#include "app/checkin/CheckInMainContent.h"
#include "app/map/SpawnOnMap.h"
#include "app/search/CategoryResult.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ScrollRect.h"
#include "scene/MainScreens.h"

namespace scene {

namespace {
constexpr float kListWidth = 640;

// One check-in: the place's picture behind its icon, name, the name again where an address
// would be, and the reward.
platform::Template CardTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = MakeNode(e, parent, "Card");
    Transform* c = &card->transform();
    card->GetComponent<platform::ui::RectTransform>()->sizeDelta = {kListWidth - 40,
                                                                    app::CheckInMainContent::kCardHeight};
    auto* content = card->AddComponent<app::InnerContent>();
    content->BackImage = MakeImage(e, c, "Back");
    content->IconImage = MakeImage(e, c, "Icon");
    content->_Header = MakeText(e, c, "Header", "");
    content->_Address = MakeText(e, c, "Address", "");
    content->_Coins = MakeText(e, c, "Coins", "");
    return card;
  };
}

// One day: its date above its cards.
platform::Template DayTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* day = MakeNode(e, parent, "DayGroup");
    Transform* d = &day->transform();
    day->GetComponent<platform::ui::RectTransform>()->sizeDelta = {kListWidth, app::CheckInMainContent::kHeaderHeight};
    auto* group = day->AddComponent<app::CheckInMainContent>();
    group->_date = MakeText(e, d, "Date", "");
    group->ParentObject = MakeNode(e, d, "Cards");
    group->_InnerContant = CardTemplate(e);
    return day;
  };
}
}  // namespace

HistoryScreen BuildHistoryScreen(Engine& e, Transform* screens, GameObject* mapScreen) {
  GameObject* screen = MakeNode(e, screens, names::screen::kHistory);
  screen->SetActive(false);
  Transform* s = &screen->transform();
  auto* history = screen->AddComponent<app::CheckIn>();

  // The pins: a map of the screen's own with its own spawner, so the map screen's markers
  // and these never clear each other.
  GameObject* pinMap = MakeNode(e, s, "PinMap");
  auto* map = pinMap->AddComponent<platform::map::MapComponent>();
  map->initialZoom = app::CheckIn::kPinZoom;
  pinMap->AddComponent<platform::map::MapTiles>()->urlTemplate = TileUrlTemplate();
  auto* pins = pinMap->AddComponent<app::SpawnOnMap>();
  pins->_map = map;
  pins->ParentObj = pinMap;
  pins->_markerTemplate = MarkerTemplate(e);
  history->_SpawnOnMapPin = pins;
  history->_abstractMap = map;

  // The totals: each figure under a caption of its own, the labels holding the numbers alone.
  MakeText(e, s, "Title", "My check-ins");
  MakeText(e, s, "PlacesCaption", "Places visited");
  history->_Places = MakeText(e, s, "Places", "");
  MakeText(e, s, "UsedCategoryCaption", "Categories visited");
  history->_usedCategory = MakeText(e, s, "UsedCategory", "");
  MakeText(e, s, "TotalCheckInCaption", "Check-ins on this page");
  history->_TotalCheckIn = MakeText(e, s, "TotalCheckIn", "");

  GameObject* list = MakeNode(e, s, "List");
  auto* scroll = list->AddComponent<platform::ui::ScrollRect>();
  GameObject* content = MakeNode(e, &list->transform(), "Content");
  auto* contentRect = content->GetComponent<platform::ui::RectTransform>();
  contentRect->sizeDelta = {kListWidth, 0};
  scroll->content = contentRect;
  scroll->verticalScrollbar = MakeNode(e, &list->transform(), "Scrollbar")->AddComponent<platform::ui::Scrollbar>();
  history->_scrollrect = scroll;
  history->ParentObject = content;
  history->CheckInMainPrefeb = DayTemplate(e);

  OnClick(MakeButton(e, s, "PinsButton", "All check-ins on the map"), history,
          [](app::CheckIn& x) { x.OnCheckInPinCreated(); });
  // Leaving resets the paging and empties the list, so the next visit starts at the newest.
  OnClick(MakeButton(e, s, "BackButton", "Back"), history, [](app::CheckIn& x) {
    x.OnBack();
    x.ClearAlldata();
    platform::nav::Navigation::Send(names::event::kCloseHistory);
  });

  // Opening from the map screen's drawer asks for the first page; further pages come by
  // pulling the list past its end.
  if (mapScreen) {
    platform::Transform* drawer = mapScreen->transform().Find("BottomDrawer");
    OnClick(MakeButton(e, drawer ? drawer : &mapScreen->transform(), "HistoryButton", "History"), history,
            [](app::CheckIn& x) {
              platform::nav::Navigation::Send(names::event::kOpenHistory);
              x.OnCheckInActive();
            });
  }
  return {screen, map};
}

}  // namespace scene
