#include "scene/HistoryScreen.h"

#include "app/checkin/CheckIn.h"
#include "app/checkin/CheckInMainContent.h"
#include "app/map/SpawnOnMap.h"
#include "app/map/ZoomInZoomOut.h"
#include "app/search/CategoryResult.h"
#include "platform/engine/Camera.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ScrollRect.h"
#include "scene/MainScreens.h"

namespace scene {

namespace {
namespace theme = platform::render::theme;
constexpr float kListWidth = 640;
constexpr float kCardHeight = 88;
// The pins' map shows through the top third; the sheet below holds the totals and the list.
constexpr float kSheetTop = 320;

// One check-in: the place's picture behind its icon, name, the name again where an address
// would be, and the reward.
platform::Template CardTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = MakeNode(e, parent, "Card");
    Transform* c = &card->transform();
    card->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurfaceRaised);
    PlaceInFlow(*card, kCardHeight);
    auto* content = card->AddComponent<app::InnerContent>();
    // The picture on the left, the name and address beside it, the reward on the right.
    content->BackImage = MakeImage(e, c, "Back");
    Place(content->BackImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {64, 64});
    content->IconImage = MakeImage(e, c, "Icon");
    Place(content->IconImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {28, 0}, {32, 32});
    content->_Header = MakeText(e, c, "Header", "");
    content->_Header->fontSize = theme::kLabel;
    Place(content->_Header->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -12}, {-88 - 96, 32});
    content->_Address = MakeText(e, c, "Address", "");
    content->_Address->fontSize = theme::kCaption;
    content->_Address->color = theme::ToColor(theme::kMuted);
    Place(content->_Address->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -48}, {-88 - 96, 24});
    content->_Coins = MakeText(e, c, "Coins", "");
    content->_Coins->color = theme::ToColor(theme::kReward);
    Place(content->_Coins->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {80, 32});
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
  auto* tiles = pinMap->AddComponent<platform::map::MapTiles>();
  tiles->urlTemplate = TileUrlTemplate();
  tiles->diskCacheFolder = TileCacheFolder();
  // Its camera hangs under the screen, so it moves with touches only while the screen shows;
  // when it goes back to the map's centre, that centre shows in the middle of the top third.
  GameObject* cameraObject = e.CreateGameObject("PinMapCamera", s);
  cameraObject->transform().localEulerAngles = {60, 0, 0};
  auto* camera = cameraObject->AddComponent<platform::Camera>();
  auto* gestures = cameraObject->AddComponent<app::ZoomInZoomOut>();
  gestures->_map = map;
  // The middle of the pins' map above the sheet as a share of the screen's length, taken at
  // the reference length; on a longer screen it lies a little below that middle.
  gestures->homeViewportPoint = {0.5f, 1 - kSheetTop / 2 / theme::kCanvasMinHeight};
  tiles->camera = camera;
  auto* pins = pinMap->AddComponent<app::SpawnOnMap>();
  pins->_map = map;
  pins->ParentObj = pinMap;
  pins->_markerTemplate = MarkerTemplate(e);
  history->_SpawnOnMapPin = pins;
  history->_abstractMap = map;

  PlaceFill(*screen);
  GameObject* sheet = MakeNode(e, s, "Sheet");
  sheet->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kBackground);
  // Down to the screen's bottom however tall it is: the list on it takes the extra length.
  PlaceFill(*sheet, 0, 0, 0, kSheetTop);

  // The totals: each figure under a caption of its own, the labels holding the numbers alone,
  // as a row of three on the sheet.
  platform::ui::Text* title = MakeText(e, s, "Title", "My check-ins");
  title->fontSize = theme::kHeading;
  PlaceRow(title, kSheetTop + 16, 32);
  const auto total = [&](int column, const char* captionName, const char* caption, const char* valueName) {
    const Column col = ColumnOf(column, 3);
    platform::ui::Text* c = MakeText(e, s, captionName, caption);
    c->fontSize = theme::kCaption;
    c->color = theme::ToColor(theme::kMuted);
    PlaceFromTop(c, col.left, kSheetTop + 56, col.width, 20);
    platform::ui::Text* value = MakeText(e, s, valueName, "");
    value->fontSize = theme::kHeading;
    PlaceFromTop(value, col.left, kSheetTop + 76, col.width, 32);
    return value;
  };
  history->_Places = total(0, "PlacesCaption", "Places visited", "Places");
  history->_usedCategory = total(1, "UsedCategoryCaption", "Categories visited", "UsedCategory");
  history->_TotalCheckIn = total(2, "TotalCheckInCaption", "Check-ins on this page", "TotalCheckIn");

  GameObject* list = MakeNode(e, s, "List");
  PlaceFill(*list, theme::kMargin, theme::kEdgeClear, theme::kMargin, kSheetTop + 120);
  auto* scroll = list->AddComponent<platform::ui::ScrollRect>();
  GameObject* content = MakeNode(e, &list->transform(), "Content");
  auto* contentRect = content->GetComponent<platform::ui::RectTransform>();
  contentRect->sizeDelta = {kListWidth, 0};
  scroll->content = contentRect;
  scroll->verticalScrollbar = MakeNode(e, &list->transform(), "Scrollbar")->AddComponent<platform::ui::Scrollbar>();
  history->_scrollrect = scroll;
  history->ParentObject = content;
  history->CheckInMainPrefeb = DayTemplate(e);

  PlaceMapButtons(e, s, *gestures, theme::kEdgeClear);

  // No check-ins yet: why, and the way to the map where they start.
  const EmptyState empty = MakeEmptyState(e, s, "Go to the map");
  PlaceRow(*empty.root, kSheetTop + 128, 104);
  empty.message->text = "No check-ins yet. Scan a place's QR code or collect a coin in the camera view.";
  OnClick(empty.action, history, [](app::CheckIn& x) {
    x.OnBack();
    x.ClearAlldata();
    platform::nav::Navigation::Send(names::event::kCloseHistory);
  });
  history->_emptyState = empty.root;

  platform::ui::Button* pinsButton = MakeButton(e, s, "PinsButton", "All check-ins on the map");
  Place(pinsButton->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-theme::kMargin, -(kSheetTop - 64)}, {280, theme::kTouch});
  OnClick(pinsButton, history, [](app::CheckIn& x) { x.OnCheckInPinCreated(); });
  history->_pinStatus = MakeText(e, s, "PinStatus", "");
  history->_pinStatus->fontSize = theme::kCaption;
  history->_pinStatus->color = theme::ToColor(theme::kMuted);
  PlaceFromTop(history->_pinStatus.Get(), 264, kSheetTop + 20, theme::kCanvasWidth - 264 - theme::kMargin, 24);
  // Leaving resets the paging and empties the list, so the next visit starts at the newest.
  platform::ui::Button* back = MakeSecondaryButton(e, s, "BackButton", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  OnClick(back, history, [](app::CheckIn& x) {
    x.OnBack();
    x.ClearAlldata();
    platform::nav::Navigation::Send(names::event::kCloseHistory);
  });

  // Opening from the map screen's drawer asks for the first page; further pages come by
  // pulling the list past its end.
  if (mapScreen) {
    platform::Transform* drawer = mapScreen->transform().Find(names::object::kBottomDrawer);
    OnClick(MakeButton(e, drawer ? drawer : &mapScreen->transform(), "HistoryButton", "History"), history,
            [](app::CheckIn& x) {
              platform::nav::Navigation::Send(names::event::kOpenHistory);
              x.OnCheckInActive();
            });
    // "My check-ins" on the map screen shows them where they can be seen: this screen, with
    // their pins on its map.
    if (Transform* mine = mapScreen->transform().Find("CheckInsButton"))
      if (auto* button = mine->gameObject().GetComponent<platform::ui::Button>())
        OnClick(button, history, [](app::CheckIn& x) {
          platform::nav::Navigation::Send(names::event::kOpenHistory);
          x.OnCheckInActive();
        });
  }
  return {screen, map, camera};
}

}  // namespace scene
