#pragma once
// The QR scanner screen: the live camera picture, the list of codes read, a line saying why
// there is no picture when the camera cannot be opened, and the back control.
#include "scene/SceneKit.h"

namespace scene {

// Builds the screen under `screens`, hidden until the map screen asks for scanning.
GameObject* BuildScannerScreen(Engine& e, Transform* screens);

}  // namespace scene
