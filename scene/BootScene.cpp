#include "scene/BootScene.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "platform/nav/Navigation.h"
#include "scene/SceneKit.h"

namespace scene {

namespace {
// Popups of the shell, by the names the controllers fetch them by.
constexpr const char* kPopups[] = {"InternetPopup", "LoadingPopup",  "HelpPopup",          "EditProfilePopup",
                                   "CheckInPopup",  "WillnotPopup",  "RewardQRPopup",      "RewardARPopup",
                                   "CantSeeRewardPopup", "TermUse"};
}  // namespace

void BuildBootScene(Engine& e) {
  GameObject* managers = e.CreateGameObject("Managers");
  GameObject* canvas = MakeNode(e, nullptr, "Canvas");
  GameObject* screens = MakeNode(e, &canvas->transform(), "Screens");
  GameObject* popups = MakeNode(e, &canvas->transform(), "Popups");

  GameObject* uiObject = e.CreateGameObject("UIManager", &managers->transform());
  uiObject->AddComponent<app::UIManager>();
  GameObject* apiObject = e.CreateGameObject("APIManager", &managers->transform());
  auto* api = apiObject->AddComponent<app::APIManager>();
  api->_text = MakeText(e, &screens->transform(), "RegisterSummary", "");

  for (const char* name : kPopups) MakePopup(e, &popups->transform(), name);

  GameObject* nav = e.CreateGameObject("Navigation");
  nav->AddComponent<platform::nav::Navigation>();
}

void RegisterScenes(Engine& engine) { engine.RegisterScene(kBootScene, BuildBootScene); }

}  // namespace scene
