#pragma once
// The screens before the map: login with remember-me, the forgot-password panel and the three
// registration steps, wired to the shell controller.
#include "scene/SceneKit.h"

namespace app {
class UIManager;
class GalaryManager;
}  // namespace app

namespace scene {

struct AccountScreens {
  GameObject* splash = nullptr;
  GameObject* login = nullptr;
  GameObject* forgot = nullptr;
  GameObject* register1 = nullptr;
  GameObject* register2 = nullptr;
  GameObject* register3 = nullptr;
};

AccountScreens BuildAccountScreens(Engine& e, Transform* screens, app::UIManager& ui, app::GalaryManager& gallery);

// Option texts shared by the registration and the birth-date popup: the backend returns the
// birth date in these same texts, so the popup finds them again.
std::vector<std::string> DayOptions();    // "Day", "01".."31"
std::vector<std::string> MonthOptions();  // "Month", "01".."12"
std::vector<std::string> GenderOptions();
std::vector<std::string> RelationshipOptions();

}  // namespace scene
