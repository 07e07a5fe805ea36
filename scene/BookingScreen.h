#pragma once
// The booking screen, opened when a search result is chosen: the date fields, the hour
// steppers and minute toggles of the slot, the go-on control, the clock label and the
// order-confirm panel; and the "TrafficPopup" with its four slot rows.
#include "scene/SceneKit.h"

namespace scene {

// Builds the screen under `screens` (hidden) and the popup under `popups`.
GameObject* BuildBookingScreen(Engine& e, Transform* screens, Transform* popups);

}  // namespace scene
