#pragma once
// The popup that lists the user's pictures folder for a photo, where the desktop offers no
// file chooser, and the screens on which a picture dropped on the window becomes the photo.
#include <vector>

#include "app/account/GalaryManager.h"
#include "scene/SceneKit.h"

namespace scene {

void BuildPhotoPicker(Engine& e, Transform* popups, app::GalaryManager& gallery,
                      const std::vector<GameObject*>& photoScreens);

}  // namespace scene
