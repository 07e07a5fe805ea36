#pragma once
// The map screen's place search: the search field with its button, the scrolling result
// list and the two result card templates, wired to the search controllers.
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/SpawnOnMap.h"
#include "platform/map/MapComponent.h"
#include "scene/SceneKit.h"

namespace scene {

inline constexpr int kResultRowHeight = 120;

void BuildSearchPanel(Engine& e, Transform* mapScreen, app::SpawnOnMap* searchSpawner, platform::map::MapComponent* map,
                      app::PositionWithLocationProvider* userMarker);

}  // namespace scene
