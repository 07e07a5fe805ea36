#pragma once
// The screens after login: the map screen with its mode selector, drawer and popups, the
// profile with its edit and password forms, and the birth-date popup.
#include "scene/SceneKit.h"

namespace scene {

struct MainScreens {
  GameObject* map = nullptr;
  GameObject* profile = nullptr;
};

// The raster tiles of the map ("https://host/{z}/{x}/{y}.png"); empty: no tiles are fetched.
void SetTileUrlTemplate(std::string url);
const std::string& TileUrlTemplate();

MainScreens BuildMainScreens(Engine& e, Transform* screens, Transform* popups, Transform* world);

}  // namespace scene
