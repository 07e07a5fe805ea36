#pragma once
// What the renderer draws, named by the scene that builds it. Put on the root of the UI, it
// says which screen has the map behind it and which objects are the map's markers; the
// renderer draws everything active under its object and looks nothing up by name.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/Image.h"

namespace platform::render {

class SceneView : public Component {
 public:
  Weak<GameObject> mapScreen;   // while it is shown, `map` is drawn behind the screens
  Weak<map::MapComponent> map;  // drawn only while its object is active
  std::string placeMarkerTag;   // objects with this tag are drawn as pins on the map
  Weak<GameObject> userMarker;  // drawn as the user's dot on the map

  // Further screens that show a map of their own behind them, drawn like `map` while their
  // screen is shown (the first shown one wins, `mapScreen` before them all).
  struct ScreenMap {
    Weak<GameObject> screen;
    Weak<map::MapComponent> map;
  };
  std::vector<ScreenMap> screenMaps;
  // While it is shown, the scene's sprites are drawn behind the screens through the main
  // camera, over `cameraPicture` filling the surface (which takes no row of its own).
  Weak<GameObject> cameraScreen;
  Weak<ui::Image> cameraPicture;
};

}  // namespace platform::render
