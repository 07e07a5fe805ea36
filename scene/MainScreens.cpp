#include "scene/MainScreens.h"

#include "app/account/GalaryManager.h"
#include "app/account/SetBirthDate.h"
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
#include "scene/AccountScreens.h"
#include "scene/SearchPanel.h"

namespace scene {

using platform::ui::InputField;

platform::Template MarkerTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* marker = e.CreateGameObject("Marker", parent);
    marker->SetTag(names::tag::kPlaceMarker);
    e.CreateGameObject("Label", &marker->transform())->AddComponent<platform::ui::Text>();
    return marker;
  };
}

namespace {
std::string& TileUrlSlot() {
  static std::string url;
  return url;
}
std::string& TileCacheSlot() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetTileUrlTemplate(std::string url) { TileUrlSlot() = std::move(url); }
const std::string& TileUrlTemplate() { return TileUrlSlot(); }
void SetTileCacheFolder(std::string folder) { TileCacheSlot() = std::move(folder); }
const std::string& TileCacheFolder() { return TileCacheSlot(); }

MainScreens BuildMainScreens(Engine& e, Transform* screens, Transform* popups, Transform* world) {
  MainScreens s;

  // Where the device is: the provider every screen that follows the user subscribes to.
  e.CreateGameObject("DeviceLocation", world)->AddComponent<platform::map::DeviceLocationProvider>();

  // The 3D world the map screen looks at: the map, its camera, and the second map of pins.
  GameObject* camera = e.CreateGameObject("Main Camera", world);
  camera->SetTag(names::tag::kMainCamera);
  camera->transform().localPosition = {0, 300, -150};
  camera->transform().localEulerAngles = {60, 0, 0};
  camera->AddComponent<platform::Camera>();
  camera->AddComponent<app::ZoomInZoomOut>();
  GameObject* mapObject = e.CreateGameObject("Map", world);
  auto* map = mapObject->AddComponent<platform::map::MapComponent>();
  auto* tiles = mapObject->AddComponent<platform::map::MapTiles>();
  tiles->urlTemplate = TileUrlTemplate();
  tiles->diskCacheFolder = TileCacheFolder();
  auto* userMarker = e.CreateGameObject("UserMarker", world)->AddComponent<app::PositionWithLocationProvider>();
  userMarker->_map = map;
  userMarker->_positionFollowFactor = 4;
  s.worldMap = map;
  s.userMarker = &userMarker->gameObject();
  e.CreateGameObject("Permissions", world)->AddComponent<app::Permissions>();
  // The GPS status reader is left out: it stops the location service after every reading,
  // which the user marker needs running, and the marker already shows where the device is.
  GameObject* markers = e.CreateGameObject("Markers", world);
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
  Transform* m = &s.map->transform();
  auto* manager = s.map->AddComponent<app::Mapmanager>();
  manager->_text = MakeText(e, m, "PositionLabel", "");
  manager->_dropdown = MakeDropdown(e, m, "Mode", {"Scan QR", "Camera view", "Map"});
  manager->_dropdown->SetValueWithoutNotify(2);
  manager->_bottomdrawer = MakeNode(e, m, "BottomDrawer")->AddComponent<platform::nav::Drawer>();
  manager->_SecondCamera = secondCamera;
  manager->_SecondMap = secondMap;
  BuildSearchPanel(e, m, searchSpawner, map, userMarker);
  OnClick(MakeButton(e, m, "StartButton", "Start"), manager, [](app::Mapmanager& x) { x.OnStartClick(); });
  OnClick(MakeButton(e, m, "HelpButton", "Help"), manager, [](app::Mapmanager& x) { x.OnHelpClick(); });
  OnClick(MakeButton(e, m, "RewardQRButton", "QR rewards"), manager,
          [](app::Mapmanager& x) { x.OnRewardpointQRClick(); });
  OnClick(MakeButton(e, m, "RewardARButton", "Camera rewards"), manager,
          [](app::Mapmanager& x) { x.OnRewardPointARClick(); });
  OnClick(MakeButton(e, m, "CantSeeButton", "Can't see my reward"), manager,
          [](app::Mapmanager& x) { x.CantSeeCollectedReward(); });
  OnClick(MakeButton(e, m, "CheckInsButton", "My check-ins"), manager,
          [](app::Mapmanager& x) { x.CheckInFromSideMenu(); });
  OnClick(MakeButton(e, m, "CloseCheckInsButton", "Close check-ins"), manager,
          [](app::Mapmanager& x) { x.ChekInPinOnMapSctive(false); });
  OnClick(MakeButton(e, m, "CameraResetButton", "Re-centre"), manager, [](app::Mapmanager& x) { x.OnCameraReset(); });
  MakeButton(e, m, "ProfileButton", "Profile")->onClick.AddListener([] {
    platform::nav::Navigation::Send(names::event::kOpenProfile);
  });

  // Profile screen; its controller refreshes each time the screen is shown.
  s.profile = MakeNode(e, screens, names::screen::kProfile);
  s.profile->SetActive(false);
  Transform* p = &s.profile->transform();
  auto* user = s.profile->AddComponent<app::Userdata>();
  user->_name = MakeText(e, p, "Greeting", "");
  user->_Username = MakeText(e, p, "Username", "");
  user->_Fullname = MakeText(e, p, "Fullname", "");
  user->_usercoin = MakeText(e, p, "Coins", "");
  user->_totalcoins = MakeText(e, p, "TotalCoins", "");
  user->_totalcheckin = MakeText(e, p, "CheckIns", "");
  user->_total_category = MakeText(e, p, "Categories", "");
  user->_checkInTotalCategory = MakeText(e, p, "CheckInCategories", "");
  user->_used_category = MakeText(e, p, "UsedCategories", "");
  user->_total_collectable = MakeText(e, p, "Collectibles", "");
  user->_used_collectable = MakeText(e, p, "UsedCollectibles", "");
  user->_profilephoto = MakeImage(e, p, "Photo");
  user->_ProfileScreenImage = MakeImage(e, p, "ScreenPhoto");
  user->_testId = MakeText(e, p, "TestId", "");
  user->_testPassword = MakeText(e, p, "TestPassword", "");
  MakeButton(e, p, "BackButton", "Back")->onClick.AddListener([] {
    platform::nav::Navigation::Send(names::event::kCloseProfile);
  });

  GameObject* edit = MakeNode(e, p, "Edit");
  Transform* ed = &edit->transform();
  user->_newname = MakeInput(e, ed, "Name", "First name");
  user->_newsurname = MakeInput(e, ed, "Surname", "Surname");
  user->_emailaddress = MakeInput(e, ed, "Email", "E-mail address", InputField::ContentType::Email);
  user->mobilenumber = MakeInput(e, ed, "Mobile", "Mobile number", InputField::ContentType::Integer);
  user->address = MakeInput(e, ed, "Address", "Address");
  user->profession = MakeInput(e, ed, "Profession", "Profession");
  user->_newbirthdate = MakeText(e, ed, "Birthdate", "");
  user->_gender = MakeDropdown(e, ed, "Gender", GenderOptions());
  user->_relationship = MakeDropdown(e, ed, "Relationship", RelationshipOptions());
  user->_EditProfileImage = MakeImage(e, ed, "Photo");
  OnClick(MakeButton(e, ed, "BirthdateButton", "Change"), manager, [](app::Mapmanager& x) { x.OnBirthClick(); });
  MakeButton(e, ed, "PhotoButton", "Change photo")->onClick.AddListener([] {
    app::GalaryManager::Instance().PickImage(512);
  });
  OnClick(MakeButton(e, ed, "SaveButton", "Save"), user, [](app::Userdata& x) { x.EditProfileClick(); });

  GameObject* pass = MakeNode(e, p, "Password");
  Transform* pw = &pass->transform();
  user->_Oldpassword = MakeInput(e, pw, "Old", "Current password", InputField::ContentType::Password);
  user->_newPassword = MakeInput(e, pw, "New", "New password", InputField::ContentType::Password);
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
  OnClick(MakeButton(e, &panel->transform(), "NoButton", "Cancel"), picker, [](app::SetBirthDate& x) { x.Noclick(); });
  return s;
}

}  // namespace scene
