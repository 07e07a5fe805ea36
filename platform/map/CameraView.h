#pragma once
// How a camera that looks at a map sees it, as a flat north-up map: the ground point under
// the middle of the picture is the view's centre, and the camera's distance to it gives the
// scale (pixels per scene unit from its vertical field of view) and so the zoom at which the
// tiles are drawn and fetched. The renderer, the tile fetcher and the camera's gestures all
// work from these, so the tiles, the markers and a finger on the ground move as one.
#include <optional>

#include "platform/engine/Camera.h"
#include "platform/engine/Vector.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapView.h"
#include "platform/map/TileCover.h"

namespace platform::map {

struct CameraGround {
  Vec3 point{};         // on the ground plane, under the middle of the picture
  double distance = 0;  // from the camera to that point, in scene units
};

// Where the camera's viewing axis meets the horizontal plane at `groundHeight`. A camera that
// does not look down at it (level, upwards, or standing below it) sees the point straight
// under it at its height above the plane; one standing on the plane sees none.
std::optional<CameraGround> GroundUnder(const Camera& camera, double groundHeight);

// Screen pixels per scene unit on the ground at `distance` for a screen `screenHeight` pixels
// high: the camera's vertical field of view spans the screen's height.
double PixelsPerUnit(const Camera& camera, double distance, double screenHeight);

// The flat view of `map` that `camera` shows on a screen of that size: centred on the ground
// point under the picture's middle, at the map's zoom shifted by how much closer or farther
// the camera is than the distance that shows the map's own zoom. Without a ground point,
// the map's own view.
MapView ViewThroughCamera(const MapComponent& map, const Camera& camera, Viewport screen);

// The distance at which `camera` shows `map` at the map's own zoom on a screen that high.
double HomeDistance(const MapComponent& map, const Camera& camera, double screenHeight);

// Where `camera`, turned as it is, stands to show `map` at the map's own zoom with the map's
// centre at `screenPoint` (pixels from the bottom left of a screen of that size).
Vec3 HomePosition(const MapComponent& map, const Camera& camera, Viewport screen, Vec2 screenPoint);

}  // namespace platform::map
