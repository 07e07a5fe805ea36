#include "scene/BootScene.h"

#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "platform/nav/Navigation.h"
#include "scene/AccountScreens.h"
#include "scene/MainScreens.h"
#include "scene/SceneKit.h"

namespace scene {

namespace {
// Popups of the shell, by the names the controllers fetch them by.
constexpr const char* kPopups[] = {"InternetPopup", "LoadingPopup",  "HelpPopup",          "EditProfilePopup",
                                   "CheckInPopup",  "WillnotPopup",  "RewardQRPopup",      "RewardARPopup",
                                   "CantSeeRewardPopup", "TermUse"};

using platform::nav::NavigationStep;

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
  GameObject* world = e.CreateGameObject("World");
  GameObject* canvas = MakeNode(e, nullptr, "Canvas");
  GameObject* screens = MakeNode(e, &canvas->transform(), "Screens");
  GameObject* popups = MakeNode(e, &canvas->transform(), "Popups");

  auto* ui = e.CreateGameObject("UIManager", &managers->transform())->AddComponent<app::UIManager>();
  auto* api = e.CreateGameObject("APIManager", &managers->transform())->AddComponent<app::APIManager>();
  auto* gallery = e.CreateGameObject("GalaryManager", &managers->transform())->AddComponent<app::GalaryManager>();
  api->_text = MakeText(e, &screens->transform(), "RegisterSummary", "");
  gallery->_bytedata = MakeText(e, &screens->transform(), "PhotoBytes", "");

  for (const char* name : kPopups) MakePopup(e, &popups->transform(), name);

  const AccountScreens account = BuildAccountScreens(e, &screens->transform(), *ui, *gallery);
  const MainScreens main = BuildMainScreens(e, &screens->transform(), &popups->transform(), &world->transform());

  auto* nav = e.CreateGameObject("Navigation")->AddComponent<platform::nav::Navigation>();
  const std::vector<GameObject*> beforeMap = {account.splash, account.login, account.register1, account.register2,
                                              account.register3};
  nav->table["NoRemember"] = Step({account.login}, {account.splash}, account.splash);
  nav->table["LoginSuccess"] = Step({main.map}, beforeMap);
  nav->table["OpenRegister"] = Step({account.register1}, {account.login});
  nav->table["RegisterTwo"] = Step({account.register2}, {account.register1});
  nav->table["RegisterThree"] = Step({account.register3}, {account.register2});
  nav->table["OpenProfile"] = Step({main.profile}, {main.map});
  nav->table["CloseProfile"] = Step({main.map}, {main.profile});
}

void RegisterScenes(Engine& engine) { engine.RegisterScene(kBootScene, BuildBootScene); }

}  // namespace scene
