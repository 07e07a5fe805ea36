#pragma once
// The calendar screen: the month and year drop-downs, the list of day groups built from the
// day-group and entry-card templates, the calendar file export, and the button on the map
// screen's drawer that opens it.
#include <filesystem>

#include "scene/SceneKit.h"

namespace scene {

// The folder the calendar file is saved in; empty: the user's documents folder.
void SetCalendarFolder(std::filesystem::path folder);
std::filesystem::path CalendarFolder();

// Builds the screen under `screens` (hidden) and its opening button in `mapScreen`'s drawer;
// `userMarker` carries the device location component that positions the day groups.
GameObject* BuildCalendarScreen(Engine& e, Transform* screens, GameObject* mapScreen, GameObject* userMarker);

}  // namespace scene
