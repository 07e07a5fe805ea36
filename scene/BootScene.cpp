/*
 * Builds the app's single scene as one object tree: controllers under a managers object, a world
 * for maps and cameras, and a canvas holding screens and popups. Builders hand back pointers to
 * what they made, and these feed the later builders, the renderer's view and the navigation table.
 * The order of calls therefore matters: the controllers come before the account screens, and the
 * map screen before whatever hangs on it. At run time screens change through named events, whose
 * table rows list what to show and what to hide.
 */
#include "scene/BootScene.h"

#include <string_view>

#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "platform/nav/Navigation.h"
#include "platform/render/SceneView.h"
#include "platform/ui/Dropdown.h"
#include "scene/AccountScreens.h"
#include "scene/BookingScreen.h"
#include "scene/CalendarScreen.h"
#include "scene/CameraViewScreen.h"
#include "scene/HelpTexts.h"
#include "scene/HistoryScreen.h"
#include "scene/MainScreens.h"
#include "scene/PhotoPicker.h"
#include "scene/ProgressScreens.h"
#include "scene/ScannerScreen.h"
#include "scene/SceneKit.h"

namespace scene {

namespace {
// Popups of the shell, which UIManager fetches at start.
constexpr const char* kShellPopups[] = {
    names::popup::kInternet,      names::popup::kLoading, names::popup::kHelp,     names::popup::kEditProfile,
    names::popup::kCheckIn,       names::popup::kWillnot, names::popup::kRewardQR, names::popup::kRewardAR,
    names::popup::kCantSeeReward, names::popup::kTermUse};

using platform::nav::NavigationStep;

// Turns two plain lists into one table row. Leaving out the last argument keeps onlyWhileShown
// null, as in every row but the two that leave the splash.
NavigationStep Step(std::vector<GameObject*> show, std::vector<GameObject*> hide, GameObject* onlyWhile = nullptr) {
  NavigationStep step;
  for (GameObject* o : show) step.show.emplace_back(o);
  for (GameObject* o : hide) step.hide.emplace_back(o);
  step.onlyWhileShown = onlyWhile;
  return step;
}
}  // namespace

void BuildBootScene(Engine& e) {
  GameObject* managers = e.CreateGameObject("Managers");
  GameObject* world = e.CreateGameObject(names::object::kWorld);
  GameObject* canvas = MakeNode(e, nullptr, names::kCanvas);
  GameObject* screens = MakeNode(e, &canvas->transform(), names::kScreens);
  GameObject* popups = MakeNode(e, &canvas->transform(), names::kPopups);

  // The account screens and the photo picker take these controllers by reference, so they have to
  // exist before any of those builders runs.
  auto* ui = e.CreateGameObject("UIManager", &managers->transform())->AddComponent<app::UIManager>();
  auto* api = e.CreateGameObject("APIManager", &managers->transform())->AddComponent<app::APIManager>();
  auto* gallery = e.CreateGameObject("GalaryManager", &managers->transform())->AddComponent<app::GalaryManager>();
  // What the backend client and the photo picker note about the data they handle: for
  // whoever debugs a registration, never for the user, so never drawn over a screen.
  api->_text = MakeText(e, &screens->transform(), "RegisterSummary", "");
  api->_text->gameObject().SetActive(false);
  gallery->_bytedata = MakeText(e, &screens->transform(), "PhotoBytes", "");
  gallery->_bytedata->gameObject().SetActive(false);

  // The loading popup only says that something is on its way: a busy sign, no text.
  for (const char* name : kShellPopups) {
    // The string_view makes this compare characters rather than the addresses of two literals. A
    // name that is not the loading popup and has no help text falls through to the bare popup.
    if (std::string_view(name) == names::popup::kLoading)
      MakeSpinnerPopup(e, &popups->transform(), name);
    else if (const PopupText* text = PopupTextFor(name))
      MakeTextPopup(e, &popups->transform(), name, text->title, text->sections);
    else
      MakePopup(e, &popups->transform(), name);
  }

  const AccountScreens account = BuildAccountScreens(e, &screens->transform(), *ui, *gallery);
  const MainScreens main = BuildMainScreens(e, &screens->transform(), &popups->transform(), &world->transform());
  // The picker serves two screens from different builders, the last registration step and the
  // profile, so it can only be built once both are there.
  BuildPhotoPicker(e, &popups->transform(), *gallery, {account.register3, main.profile});
  // This builder looks up DeviceLocation under the world once, while it runs; if the object is not
  // there yet, the view's map is never recentred on a fix. It also reads a component from
  // userMarker without a null check, so the marker must exist.
  const CameraViewScreen cameraView =
      BuildCameraViewScreen(e, &screens->transform(), &world->transform(), main.userMarker);

  // What the renderer draws: the canvas, and the world's map behind the map screen.
  auto* view = canvas->AddComponent<platform::render::SceneView>();
  view->mapScreen = main.map;
  view->map = main.worldMap;
  view->mapCamera = main.mapCamera;
  view->mapMarkers = {main.mapMarkers};
  // The collectibles of the camera view are given this same tag by their template.
  view->placeMarkerTag = names::tag::kPlaceMarker;
  view->userMarker = main.userMarker;
  view->cameraScreen = cameraView.screen;
  view->cameraPicture = cameraView.cameraPicture;

  auto* nav = e.CreateGameObject("Navigation")->AddComponent<platform::nav::Navigation>();
  // A login can succeed from the splash, the login or the end of registration, so the row hides
  // all five screens instead of working out which one is showing.
  const std::vector<GameObject*> beforeMap = {account.splash, account.login, account.register1, account.register2,
                                              account.register3};
  // For these two events the splash is both the screen to hide and the condition of the step,
  // since they only concern leaving it.
  nav->table[names::event::kNoRemember] = Step({account.login}, {account.splash}, account.splash);
  nav->table[names::event::kAutoLoginFailed] = Step({account.login}, {account.splash}, account.splash);
  nav->table[names::event::kLoginSuccess] = Step({main.map}, beforeMap);
  nav->table[names::event::kOpenRegister] = Step({account.register1}, {account.login});
  nav->table[names::event::kRegisterTwo] = Step({account.register2}, {account.register1});
  nav->table[names::event::kRegisterThree] = Step({account.register3}, {account.register2});
  nav->table[names::event::kOpenProfile] = Step({main.profile}, {main.map});
  nav->table[names::event::kCloseProfile] = Step({main.map}, {main.profile});
  const ProgressScreens progress = BuildProgressScreens(e, &screens->transform(), main.map);
  nav->table[names::event::kOpenCategoryProgress] = Step({progress.category}, {main.map});
  nav->table[names::event::kCloseCategoryProgress] = Step({main.map}, {progress.category});
  nav->table[names::event::kOpenCollectibleProgress] = Step({progress.collectible}, {main.map});
  nav->table[names::event::kCloseCollectibleProgress] = Step({main.map}, {progress.collectible});
  // Besides the screen, this adds the calendar's opening button to the map's drawer, or to the map
  // screen itself when there is no drawer.
  GameObject* calendar = BuildCalendarScreen(e, &screens->transform(), main.map, main.userMarker);
  nav->table[names::event::kOpenCalendar] = Step({calendar}, {main.map});
  nav->table[names::event::kCloseCalendar] = Step({main.map}, {calendar});
  const HistoryScreen history = BuildHistoryScreen(e, &screens->transform(), main.map);
  // The history screen has a map and camera of its own, so it gets an entry here instead of
  // sharing the view's main map fields.
  view->screenMaps.push_back({history.screen, history.map, history.camera, {}});
  nav->table[names::event::kOpenHistory] = Step({history.screen}, {main.map});
  nav->table[names::event::kCloseHistory] = Step({main.map}, {history.screen});
  // Has to follow the builders that add buttons to the drawer, such as the calendar's; a button
  // added later would miss this placing.
  PlaceDrawerActions(*main.map);
  GameObject* booking = BuildBookingScreen(e, &screens->transform(), &popups->transform());
  nav->table[names::event::kCategoryClick] = Step({booking}, {main.map});
  nav->table[names::event::kTimeSet] = Step({main.map}, {booking});
  nav->table[names::event::kCloseBooking] = Step({main.map}, {booking});
  // The scanner releases its camera itself before it sends its back event.
  GameObject* scanner = BuildScannerScreen(e, &screens->transform());
  nav->table[names::event::kScanQR] = Step({scanner}, {main.map});
  nav->table[names::event::kCloseScanner] = Step({main.map}, {scanner});
  // The camera view looks through its own camera: the map's steps aside while it shows.
  GameObject* mapCamera = e.Find(names::object::kMainCameraPath);
  // The view's world is a root object outside the canvas, so hiding the screen alone would leave
  // its camera and collectibles active. Both rows must name the two together.
  nav->table[names::event::kLocationAR] = Step({cameraView.screen, cameraView.world}, {main.map, mapCamera});
  nav->table[names::event::kCloseLocationAR] = Step({main.map, mapCamera}, {cameraView.screen, cameraView.world});
  // Back on the map, its mode selector shows the map again: left on the mode just used,
  // picking that mode once more would change nothing and so open nothing.
  Transform* modeSelector = main.map->transform().Find("Mode");
  auto* mode = modeSelector ? modeSelector->gameObject().GetComponent<platform::ui::Dropdown>() : nullptr;
  if (mode) {
    // The entry selected at build time is taken as the map's. Say it is 0 and the user picks 2:
    // closing that mode's screen puts 0 back, so picking 2 again counts as a change. The weak
    // reference lets the listener outlive the selector.
    nav->onEvent.AddListener(
        [selector = platform::Weak<platform::ui::Dropdown>(mode), mapEntry = mode->value()](const std::string& event) {
          if (event != names::event::kCloseScanner && event != names::event::kCloseLocationAR) return;
          // Set without notifying, because a normal change would run the selector's own listeners
          // as if the user had picked the entry.
          if (auto* d = selector.Get()) d->SetValueWithoutNotify(mapEntry);
        });
  }
}

void RegisterScenes(Engine& engine) { engine.RegisterScene(kBootScene, BuildBootScene); }

}  // namespace scene
