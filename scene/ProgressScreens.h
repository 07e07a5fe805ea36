#pragma once
// The two progress screens (per category and per collectible) with their figures, bars and
// card templates, and the drawer buttons on the map screen that open them.
#include "scene/SceneKit.h"

namespace scene {

struct ProgressScreens {
  GameObject* category = nullptr;
  GameObject* collectible = nullptr;
};

// `map` is the map screen, whose bottom drawer receives the buttons.
ProgressScreens BuildProgressScreens(Engine& e, Transform* screens, GameObject* map);

}  // namespace scene
