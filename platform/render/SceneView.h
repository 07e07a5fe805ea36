#pragma once
// What the renderer draws, named by the scene that builds it. Put on the root of the UI, it
// says which screen has the map behind it, which camera looks at each map and which objects
// are each map's markers; the renderer draws everything active under its object and looks
// nothing up by name.
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/Image.h"

namespace platform::render {

class SceneView : public Component {
 public:
  Weak<GameObject> mapScreen;   // while it is shown, `map` is drawn behind the screens
  Weak<map::MapComponent> map;  // drawn only while its object is active
  // The camera that looks at `map`: the map is drawn as it sees it, flat and north-up. Unset:
  // straight down on the map's own centre at its own zoom.
  Weak<Camera> mapCamera;
  // `map`'s markers: the objects tagged `placeMarkerTag` under these and under the map's own
  // object. Markers anywhere else stand on another map's ground and are not drawn on this one.
  std::vector<Weak<GameObject>> mapMarkers;
  std::string placeMarkerTag;  // objects with this tag are drawn as pins on their map
  // Drawn as the user's dot on every map, at its geographic position: it stands on
  // `userMarkerMap`'s ground (unset: on `map`'s).
  Weak<GameObject> userMarker;
  Weak<map::MapComponent> userMarkerMap;

  // Further screens that show a map of their own behind them, drawn like `map` while their
  // screen is shown (the first shown one wins, `mapScreen` before them all).
  struct ScreenMap {
    Weak<GameObject> screen;
    Weak<map::MapComponent> map;
    Weak<Camera> camera;                    // as `mapCamera`
    std::vector<Weak<GameObject>> markers;  // as `mapMarkers`
  };
  std::vector<ScreenMap> screenMaps;
  // While it is shown, the scene's sprites are drawn behind the screens through the main
  // camera, over `cameraPicture` filling the surface (which takes no row of its own).
  Weak<GameObject> cameraScreen;
  Weak<ui::Image> cameraPicture;
};

}  // namespace platform::render
