#pragma once
// The check-in history screen: a map of the user's check-ins above the totals and the list
// of day groups, built from the day-group and card templates, and the button on the map
// screen's drawer that opens it.
#include "platform/engine/Camera.h"
#include "platform/map/MapComponent.h"
#include "scene/SceneKit.h"

namespace scene {

struct HistoryScreen {
  GameObject* screen = nullptr;
  platform::map::MapComponent* map = nullptr;  // the pins' map, drawn behind the screen
  platform::Camera* camera = nullptr;          // the camera that looks at it
};

// Builds the screen under `screens` (hidden) and its opening button in `mapScreen`'s drawer.
HistoryScreen BuildHistoryScreen(Engine& e, Transform* screens, GameObject* mapScreen);

}  // namespace scene
