#pragma once
// The screens after login: the map screen with its mode selector, drawer and popups, the
// profile with its edit and password forms, and the birth-date popup.
#include "app/map/ZoomInZoomOut.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Template.h"
#include "platform/map/MapComponent.h"
#include "scene/SceneKit.h"

namespace scene {

struct MainScreens {
  GameObject* map = nullptr;
  GameObject* profile = nullptr;
  platform::map::MapComponent* worldMap = nullptr;  // the map the map screen looks at
  platform::Camera* mapCamera = nullptr;            // the camera that looks at it
  GameObject* mapMarkers = nullptr;                 // where the search's markers hang
  GameObject* userMarker = nullptr;                 // where the device is, on that map
};

// The raster tiles of the map ("https://host/{z}/{x}/{y}.png"); empty: no tiles are fetched.
void SetTileUrlTemplate(std::string url);
const std::string& TileUrlTemplate();
// Where the map keeps its tiles between runs (platform::map::TileDiskFolder); empty: nowhere.
void SetTileCacheFolder(std::string folder);
const std::string& TileCacheFolder();

// Zoom-in and zoom-out buttons on the right edge of `screen`, `top` units from its top, that
// move the camera as a pinch does.
void PlaceMapButtons(Engine& e, Transform* screen, app::ZoomInZoomOut& gestures, float top);

// A small labelled flag: what every marker spawner of the app's screens places.
platform::Template MarkerTemplate(Engine& e);

MainScreens BuildMainScreens(Engine& e, Transform* screens, Transform* popups, Transform* world);
// Lays out the actions other screens' builders put in the map screen's drawer as one row of
// secondary buttons on its bottom sheet; called once they are all built.
void PlaceDrawerActions(GameObject& mapScreen);

}  // namespace scene
