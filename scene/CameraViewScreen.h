#pragma once
// The camera view: the device camera's picture behind everything, the collectibles around the
// user as sprites at their bearing and distance, the position and last-tapped labels, and a
// way back to the map. Its 3D part (the view's camera and the collectibles spawner) is a
// world of its own, shown only with the screen.
#include "scene/SceneKit.h"

namespace scene {

struct CameraViewScreen {
  GameObject* screen = nullptr;  // under Canvas/Screens, hidden
  GameObject* world = nullptr;   // the view's camera and collectibles, hidden with the screen
  platform::ui::Image* cameraPicture = nullptr;
};

// `world` holds the scene's location provider ("DeviceLocation") and the user's marker, which
// the view follows; the view's map goes there, kept centred on the user.
CameraViewScreen BuildCameraViewScreen(Engine& e, Transform* screens, Transform* world, GameObject* userMarker);

}  // namespace scene
