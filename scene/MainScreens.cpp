#include "scene/MainScreens.h"

#include "app/account/GalaryManager.h"
#include "app/account/SetBirthDate.h"
#include "app/account/UIManager.h"
#include "app/account/Userdata.h"
#include "app/map/Mapmanager.h"
#include "app/map/Permissions.h"
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/SpawnOnMap.h"
#include "app/map/ZoomInZoomOut.h"
#include "platform/engine/Camera.h"
#include "platform/map/DeviceLocationProvider.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/nav/Drawer.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ScrollRect.h"
#include "scene/AccountScreens.h"
#include "scene/SearchPanel.h"

namespace scene {

using platform::ui::Button;
using platform::ui::InputField;
namespace theme = platform::render::theme;

namespace {
// The map screen's bottom sheet, from the screen's bottom edge up: the drawer's actions, the
// check-in actions, the reward actions, the mode selector and the position caption.
constexpr float kSheetRow = 48;
// The profile's password card: three labelled fields and its button, from the bottom edge up.
constexpr float kPasswordTop = theme::kEdgeClear + 4 * (48 + theme::kGap) + 3 * (20 + theme::kGap);
constexpr float kDrawerRow = theme::kEdgeClear;
constexpr float kActionRow = kDrawerRow + kSheetRow + theme::kGap;
constexpr float kRewardRow = kActionRow + kSheetRow + theme::kGap;
constexpr float kModeRow = kRewardRow + kSheetRow + theme::kGap;
constexpr float kCaptionRow = kModeRow + kSheetRow + theme::kGap;
constexpr float kSheetHeight = kCaptionRow + 24 + theme::kGap + theme::kGap;
// The map's own buttons on the right edge, under the search bar: zoom in and out, then the
// user's position and the first view.
constexpr float kMapButtonsTop = 216;
constexpr float kWideMapButton = 144;

// Places `buttons` in equal columns of a row of the sheet, `bottom` units above the parent's
// bottom edge; labels of narrow columns get the caption size so they fit.
void SheetRow(const std::vector<Button*>& buttons, float bottom, float width = theme::kCanvasWidth,
              float margin = theme::kMargin) {
  // The count sets both the column width and the label size, so a row has to be passed whole in
  // one call. An empty list places nothing.
  const int n = static_cast<int>(buttons.size());
  for (int i = 0; i < n; ++i) {
    const Column col = ColumnOf(i, n, width, margin);
    PlaceFromBottom(buttons[static_cast<std::size_t>(i)], col.left, bottom, col.width, kSheetRow);
    // Labels are looked for among a button's direct children, so one nested deeper would keep its
    // size. Two buttons get kLabel; three or more get kCaption.
    for (Transform* child : buttons[static_cast<std::size_t>(i)]->transform().children())
      if (auto* label = child->gameObject().GetComponent<platform::ui::Text>())
        label->fontSize = n >= 3 ? theme::kCaption : theme::kLabel;
  }
}
}  // namespace

void PlaceMapButtons(Engine& e, Transform* screen, app::ZoomInZoomOut& gestures, float top) {
  const float left = theme::kCanvasWidth - theme::kMargin - theme::kTouch;
  Button* in = MakeSecondaryButton(e, screen, "ZoomInButton", "+");
  PlaceFromTop(in, left, top, theme::kTouch, theme::kTouch);
  OnClick(in, &gestures, [](app::ZoomInZoomOut& x) { x.ZoomIn(); });
  gestures._zoomInButton = in;
  Button* out = MakeSecondaryButton(e, screen, "ZoomOutButton", "\u2212");
  PlaceFromTop(out, left, top + theme::kTouch + theme::kGap, theme::kTouch, theme::kTouch);
  OnClick(out, &gestures, [](app::ZoomInZoomOut& x) { x.ZoomOut(); });
  gestures._zoomOutButton = out;
}

// The template runs later, when a spawner needs a marker, and holds the engine by reference, so
// the engine must outlive the spawners that keep it. The tag goes on the marker's root and the
// text on a child named Label.
platform::Template MarkerTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* marker = e.CreateGameObject("Marker", parent);
    marker->SetTag(names::tag::kPlaceMarker);
    e.CreateGameObject("Label", &marker->transform())->AddComponent<platform::ui::Text>();
    return marker;
  };
}

namespace {
// A static inside a function is created on first use, so the setter works however early it is
// called, and the setter and getter share one string.
std::string& TileUrlSlot() {
  static std::string url;
  return url;
}
std::string& TileCacheSlot() {
  static std::string folder;
  return folder;
}
}  // namespace

// The builders of this screen and of the history screen read the address while they run, so it has
// to be set before them.
void SetTileUrlTemplate(std::string url) { TileUrlSlot() = std::move(url); }
// The reference points at the slot itself, so a caller that keeps it sees the value change with
// the next set.
const std::string& TileUrlTemplate() { return TileUrlSlot(); }
void SetTileCacheFolder(std::string folder) { TileCacheSlot() = std::move(folder); }
const std::string& TileCacheFolder() { return TileCacheSlot(); }

MainScreens BuildMainScreens(Engine& e, Transform* screens, Transform* popups, Transform* world) {
  MainScreens s;

  // Where the device is: the provider every screen that follows the user subscribes to.
  e.CreateGameObject("DeviceLocation", world)->AddComponent<platform::map::DeviceLocationProvider>();

  // The 3D world the map screen looks at: the map, its camera, and the second map of pins.
  GameObject* camera = e.CreateGameObject(names::object::kMainCamera, world);
  camera->SetTag(names::tag::kMainCamera);
  camera->transform().localPosition = {0, 300, -150};
  camera->transform().localEulerAngles = {60, 0, 0};
  auto* mapCamera = camera->AddComponent<platform::Camera>();
  auto* gestures = camera->AddComponent<app::ZoomInZoomOut>();
  GameObject* mapObject = e.CreateGameObject("Map", world);
  auto* map = mapObject->AddComponent<platform::map::MapComponent>();
  gestures->_map = map;
  auto* tiles = mapObject->AddComponent<platform::map::MapTiles>();
  tiles->camera = mapCamera;
  tiles->urlTemplate = TileUrlTemplate();
  tiles->diskCacheFolder = TileCacheFolder();
  auto* userMarker = e.CreateGameObject("UserMarker", world)->AddComponent<app::PositionWithLocationProvider>();
  userMarker->_map = map;
  userMarker->_positionFollowFactor = 4;
  s.worldMap = map;
  s.mapCamera = mapCamera;
  s.userMarker = &userMarker->gameObject();
  e.CreateGameObject("Permissions", world)->AddComponent<app::Permissions>();
  // The GPS status reader is left out: it stops the location service after every reading,
  // which the user marker needs running, and the marker already shows where the device is.
  GameObject* markers = e.CreateGameObject("Markers", world);
  s.mapMarkers = markers;
  auto* searchSpawner = mapObject->AddComponent<app::SpawnOnMap>();
  searchSpawner->_map = map;
  searchSpawner->ParentObj = markers;
  searchSpawner->_markerTemplate = MarkerTemplate(e);
  GameObject* secondCamera = e.CreateGameObject("SecondCamera", world);
  secondCamera->SetActive(false);
  GameObject* secondMapObject = e.CreateGameObject("SecondMap", world);
  secondMapObject->SetActive(false);
  auto* secondMap = secondMapObject->AddComponent<platform::map::MapComponent>();
  auto* pinSpawner = secondMapObject->AddComponent<app::SpawnOnMap>();
  pinSpawner->_map = secondMap;
  pinSpawner->ParentObj = secondMapObject;
  pinSpawner->_markerTemplate = MarkerTemplate(e);

  // Map screen; its controller runs while the screen is shown.
  s.map = MakeNode(e, screens, names::screen::kMap);
  s.map->SetActive(false);
  gestures->_screen = s.map;  // the camera stays put while another screen is shown
  Transform* m = &s.map->transform();
  PlaceFill(*s.map);
  auto* manager = s.map->AddComponent<app::Mapmanager>();
  // The map fills the screen; over it float the search bar at the top, the zoom and position
  // buttons on the right edge, and at the bottom a sheet with the mode selector, the drawer's actions
  // and the position caption, the check-in start as the one prominent action above it.
  GameObject* sheet = MakeNode(e, m, "Sheet");
  sheet->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  PlaceFromBottom(*sheet, 0, 0, theme::kCanvasWidth, kSheetHeight);
  manager->_text = MakeText(e, m, "PositionLabel", "");
  manager->_text->fontSize = theme::kCaption;
  manager->_text->color = theme::ToColor(theme::kMuted);
  PlaceFromBottom(manager->_text.Get(), theme::kMargin, kCaptionRow, theme::kCanvasWidth - 2 * theme::kMargin, 24);
  // The first two entries' texts become the counts around the user; their hints say what is
  // counted, and the dash stands in until the first answer.
  manager->_dropdown = MakeDropdown(e, m, "Mode", {"–", "–", "Map"});
  manager->_dropdown->options[0].hint = "Scan QR · places near you";
  manager->_dropdown->options[1].hint = "Camera view · collectibles near you";
  manager->_dropdown->SetValueWithoutNotify(2);
  PlaceFromBottom(manager->_dropdown.Get(), theme::kMargin, kModeRow, theme::kCanvasWidth - 2 * theme::kMargin,
                  kSheetRow);
  manager->_bottomdrawer = MakeNode(e, m, names::object::kBottomDrawer)->AddComponent<platform::nav::Drawer>();
  PlaceFromBottom(manager->_bottomdrawer.Get(), 0, kDrawerRow, theme::kCanvasWidth, kSheetRow);
  manager->_SecondCamera = secondCamera;
  manager->_SecondMap = secondMap;
  // The map's own buttons come before the search, so that its result cards cover them.
  PlaceMapButtons(e, m, *gestures, kMapButtonsTop);
  // Back to the user at street level, and, apart from it, back to how the map first looked.
  Button* me = MakeSecondaryButton(e, m, "MyPositionButton", "My position");
  PlaceFromTop(me, theme::kCanvasWidth - theme::kMargin - kWideMapButton,
               kMapButtonsTop + 2 * theme::kTouch + theme::kGap + theme::kGroupGap, kWideMapButton, theme::kTouch);
  OnClick(me, userMarker, [](app::PositionWithLocationProvider& x) { x.OnMapClick(); });
  Button* recentre = MakeSecondaryButton(e, m, "CameraResetButton", "Reset view");
  PlaceFromTop(recentre, theme::kCanvasWidth - theme::kMargin - kWideMapButton,
               kMapButtonsTop + 3 * theme::kTouch + 2 * theme::kGap + theme::kGroupGap, kWideMapButton, theme::kTouch);
  OnClick(recentre, manager, [](app::Mapmanager& x) { x.OnCameraReset(); });

  Button* start = MakeButton(e, m, "StartButton", "Start");
  PlaceFromBottom(start, theme::kCanvasWidth - theme::kMargin - 160, kSheetHeight + 16, 160, theme::kButtonHeight);
  OnClick(start, manager, [](app::Mapmanager& x) { x.OnStartClick(); });
  Button* help = MakeSecondaryButton(e, m, "HelpButton", "Help");
  OnClick(help, manager, [](app::Mapmanager& x) { x.OnHelpClick(); });
  Button* rewardQr = MakeSecondaryButton(e, m, "RewardQRButton", "QR rewards");
  OnClick(rewardQr, manager, [](app::Mapmanager& x) { x.OnRewardpointQRClick(); });
  Button* rewardAr = MakeSecondaryButton(e, m, "RewardARButton", "Camera rewards");
  OnClick(rewardAr, manager, [](app::Mapmanager& x) { x.OnRewardPointARClick(); });
  Button* cantSee = MakeSecondaryButton(e, m, "CantSeeButton", "Can't see my reward");
  OnClick(cantSee, manager, [](app::Mapmanager& x) { x.CantSeeCollectedReward(); });
  Button* checkIns = MakeSecondaryButton(e, m, "CheckInsButton", "My check-ins");
  OnClick(checkIns, manager, [](app::Mapmanager& x) { x.CheckInFromSideMenu(); });
  Button* closeCheckIns = MakeSecondaryButton(e, m, "CloseCheckInsButton", "Close check-ins");
  // The pins may already be gone: the message says which, so the button never seems dead.
  OnClick(closeCheckIns, manager, [](app::Mapmanager& x) {
    const bool shown = x.FromsideMenu;
    x.ChekInPinOnMapSctive(false);
    x.ShowDialoguePopup(shown ? "Your check-in pins are off the map." : "No check-in pins are on the map to close.");
  });
  Button* profile = MakeSecondaryButton(e, m, "ProfileButton", "Profile");
  profile->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kOpenProfile); });
  SheetRow({rewardQr, rewardAr, cantSee}, kRewardRow);
  SheetRow({checkIns, closeCheckIns, profile, help}, kActionRow);
  // Last, so that the open result list lies over the screen's other controls.
  BuildSearchPanel(e, m, searchSpawner, map, userMarker);

  // Profile screen; its controller refreshes each time the screen is shown.
  s.profile = MakeNode(e, screens, names::screen::kProfile);
  s.profile->SetActive(false);
  Transform* p = &s.profile->transform();
  PlaceFill(*s.profile);
  auto* user = s.profile->AddComponent<app::Userdata>();
  // The photo as a round picture beside the name; the totals as a grid of captions; the
  // edit form as a scrolling card and the password change as a card under it.
  const auto label = [&](const std::string& name, int size, platform::render::Rgba colour,
                         const std::string& text = "") {
    platform::ui::Text* t = MakeText(e, p, name, text);
    t->fontSize = size;
    t->color = theme::ToColor(colour);
    return t;
  };
  // The greeting as the title and the name once under it, the e-mail address of the login
  // under that. The first name and surname are also kept in a second label, which stays hidden
  // so the name shows once; so does the password label, as even masked it tells the
  // password's length.
  user->_name = label("Greeting", theme::kTitle, theme::kOnSurface);
  PlaceFromTop(user->_name.Get(), 160, 96, 356, 36);
  user->_Fullname = label("Fullname", theme::kBody, theme::kOnSurface);
  PlaceFromTop(user->_Fullname.Get(), 160, 136, 356, 24);
  user->_testId = label("TestId", theme::kCaption, theme::kMuted);
  PlaceFromTop(user->_testId.Get(), 160, 164, 356, 20);
  user->_Username = label("Username", theme::kLabel, theme::kMuted);
  user->_Username->gameObject().SetActive(false);
  user->_testPassword = label("TestPassword", theme::kCaption, theme::kMuted);
  user->_testPassword->gameObject().SetActive(false);
  // The totals as a grid of captioned figures. The login answer gives the points and the
  // number of categories twice; each is shown once, the copies kept hidden.
  const struct {
    const char* name;
    const char* caption;
    platform::Weak<platform::ui::Text>* field;
  } kTotals[] = {{"Coins", "Points", &user->_usercoin},
                 {"CheckIns", "Check-ins", &user->_totalcheckin},
                 {"UsedCategories", "Categories visited", &user->_used_category},
                 {"Categories", "Categories in all", &user->_total_category},
                 {"UsedCollectibles", "Collectibles found", &user->_used_collectable},
                 {"Collectibles", "Collectibles in all", &user->_total_collectable}};
  constexpr float kTotalsTop = 216;
  constexpr float kTotalRow = 52;
  int cell = 0;
  for (const auto& total : kTotals) {
    platform::ui::Text* figure = label(total.name, theme::kHeading, cell == 0 ? theme::kReward : theme::kOnSurface);
    const Column col = ColumnOf(cell % 3, 3);
    const float top = cell < 3 ? kTotalsTop : kTotalsTop + kTotalRow;
    PlaceFromTop(figure, col.left, top, col.width, 28);
    PlaceFromTop(label(std::string(total.name) + "Caption", theme::kCaption, theme::kMuted, total.caption), col.left,
                 top + 28, col.width, 20);
    *total.field = figure;
    ++cell;
  }
  user->_totalcoins = label("TotalCoins", theme::kCaption, theme::kReward);
  user->_totalcoins->gameObject().SetActive(false);
  user->_checkInTotalCategory = label("CheckInCategories", theme::kCaption, theme::kOnSurface);
  user->_checkInTotalCategory->gameObject().SetActive(false);
  user->_profilephoto = MakePhotoSlot(e, p, "Photo", theme::kMargin, 88, 120);
  user->_ProfileScreenImage = MakeClearImage(e, p, "ScreenPhoto");
  PlaceFromTop(user->_ProfileScreenImage.Get(), theme::kMargin, 88, 120, 120);
  Button* back = MakeSecondaryButton(e, p, "BackButton", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  back->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kCloseProfile); });
  // Log-out across from Back: forgets the remembered login and returns to the login form.
  Button* logout = MakeSecondaryButton(e, p, "LogoutButton", "Log out");
  PlaceFromTop(logout, theme::kCanvasWidth - theme::kMargin - 128, theme::kEdgeClear, 128, theme::kTouch);
  logout->onClick.AddListener([] { app::UIManager::Instance().OnLogoutClick(); });

  GameObject* edit = MakeNode(e, p, "Edit");
  // From a gap under the totals' captions down to the password card; what the form does not
  // show scrolls.
  PlaceFill(*edit, theme::kMargin, kPasswordTop + theme::kGroupGap, theme::kMargin, kTotalsTop + 2 * kTotalRow + 16);
  auto* editScroll = edit->AddComponent<platform::ui::ScrollRect>();
  editScroll->verticalScrollbar = MakeNode(e, &edit->transform(), "Scrollbar")->AddComponent<platform::ui::Scrollbar>();
  Transform* ed = &edit->transform();
  // Each field under its label, as the edit form scrolls as one column.
  const auto fieldLabel = [&](const char* name, const char* text) { MakeFieldLabel(e, ed, name, text); };
  fieldLabel("NameLabel", "First name");
  user->_newname = MakeInput(e, ed, "Name", "First name");
  fieldLabel("SurnameLabel", "Surname");
  user->_newsurname = MakeInput(e, ed, "Surname", "Surname");
  fieldLabel("EmailLabel", "E-mail address");
  user->_emailaddress = MakeInput(e, ed, "Email", "E-mail address", InputField::ContentType::Email);
  fieldLabel("MobileLabel", "Mobile number");
  user->mobilenumber = MakeInput(e, ed, "Mobile", "Mobile number", InputField::ContentType::Integer);
  fieldLabel("AddressLabel", "Address");
  user->address = MakeInput(e, ed, "Address", "Address");
  fieldLabel("ProfessionLabel", "Profession");
  user->profession = MakeInput(e, ed, "Profession", "Profession");
  fieldLabel("BirthdateLabel", "Date of birth");
  user->_newbirthdate = MakeText(e, ed, "Birthdate", "");
  OnClick(MakeButton(e, ed, "BirthdateButton", "Change date of birth"), manager,
          [](app::Mapmanager& x) { x.OnBirthClick(); });
  fieldLabel("GenderLabel", "Gender");
  user->_gender = MakeDropdown(e, ed, "Gender", GenderOptions());
  fieldLabel("RelationshipLabel", "Relationship");
  user->_relationship = MakeDropdown(e, ed, "Relationship", RelationshipOptions());
  user->_EditProfileImage = MakeClearImage(e, ed, "Photo");
  MakeButton(e, ed, "PhotoButton", "Change photo")->onClick.AddListener([] {
    app::GalaryManager::Instance().PickImage(512);
  });
  OnClick(MakeButton(e, ed, "SaveButton", "Save"), user, [](app::Userdata& x) { x.EditProfileClick(); });

  GameObject* pass = MakeNode(e, p, "Password");
  // A card of its own height at the bottom: on a taller screen the edit form above it grows.
  PlaceFromBottom(*pass, theme::kMargin, theme::kEdgeClear, theme::kCanvasWidth - 2 * theme::kMargin,
                  kPasswordTop - theme::kEdgeClear);
  Transform* pw = &pass->transform();
  MakeFieldLabel(e, pw, "OldLabel", "Current password");
  user->_Oldpassword = MakeInput(e, pw, "Old", "Current password", InputField::ContentType::Password);
  MakeFieldLabel(e, pw, "NewLabel", "New password");
  user->_newPassword = MakeInput(e, pw, "New", "New password", InputField::ContentType::Password);
  MakeFieldLabel(e, pw, "ConfirmLabel", "Repeat the new password");
  user->_confirmPassword = MakeInput(e, pw, "Confirm", "Repeat the new password", InputField::ContentType::Password);
  OnClick(MakeButton(e, pw, "ChangeButton", "Change password"), user,
          [](app::Userdata& x) { x.ChangePasswordClick(); });

  // Popups of these screens.
  MakePopup(e, popups, names::popup::kDialogue);
  platform::nav::Popup* birth = MakePopup(e, popups, names::popup::kBirthdate, 0);
  GameObject* panel = birth->content.Get();
  auto* picker = panel->AddComponent<app::SetBirthDate>();
  picker->_Date = MakeDropdown(e, &panel->transform(), "Day", DayOptions());
  picker->_Month = MakeDropdown(e, &panel->transform(), "Month", MonthOptions());
  picker->_Year = MakeDropdown(e, &panel->transform(), "Year", {"Year"});
  OnClick(MakeButton(e, &panel->transform(), "YesButton", "OK"), picker, [](app::SetBirthDate& x) { x.YesClik(); });
  Button* no = MakeButton(e, &panel->transform(), "NoButton", "Cancel");
  no->isCancel = true;  // Escape and a tap beside the popup cancel it
  OnClick(no, picker, [](app::SetBirthDate& x) { x.Noclick(); });
  return s;
}

void PlaceDrawerActions(GameObject& mapScreen) {
  Transform* drawer = mapScreen.transform().Find(names::object::kBottomDrawer);
  if (!drawer) return;
  std::vector<Button*> actions;
  for (Transform* child : drawer->children())
    if (auto* b = child->gameObject().GetComponent<Button>()) actions.push_back(b);
  for (Button* b : actions) StyleButton(b, theme::kSurfaceRaised);
  if (!actions.empty()) SheetRow(actions, 0);
}

}  // namespace scene
