#pragma once
// Turns touches into movement of the map camera it sits on: two fingers pinching move the
// camera along its viewing axis, one finger dragging moves it over the ground. The camera's
// height is held between 60 and 1000 after every frame.
//
// A camera that looks at a map (`_map` set) moves so that the map follows the fingers: a drag
// keeps the ground under the finger, a pinch brings the camera closer by as much as the
// fingers spread (keeping the ground between them where it is), and the zoom buttons move it
// as a pinch about the middle of the screen does. Each time the map is redrawn
// centred elsewhere or at another zoom, the camera goes back to where it shows the map's
// centre at the map's own zoom. Without a map the camera moves by the fixed speeds below.
#include <cstdint>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/Button.h"

namespace app {

class ZoomInZoomOut : public platform::Component {
 public:
  static constexpr float kMinHeight = 60;
  static constexpr float kMaxHeight = 1000;
  // How far one press of a zoom button brings the camera closer (or takes it away).
  static constexpr float kButtonZoomFactor = 2;

  platform::Weak<platform::Camera> mainCamera;  // the camera on this object, taken at start
  float zoomModifierSpeed = 0.1f;               // zoom speed per pixel of pinch change
  float _move = 10;                             // world units per full screen width or height dragged

  // Scene values. The map this camera looks at; unset: a camera over no map.
  platform::Weak<platform::map::MapComponent> _map;
  // Touches move the camera only while this screen is shown; unset: always.
  platform::Weak<platform::GameObject> _screen;
  // Where the map's centre appears when the camera goes back to it, as fractions of the
  // screen's width and height from the bottom left (the middle unless the screen covers it).
  platform::Vec2 homeViewportPoint{0.5f, 0.5f};
  // The zoom buttons: each can be pressed only while the camera can still go its way.
  platform::Weak<platform::ui::Button> _zoomInButton;
  platform::Weak<platform::ui::Button> _zoomOutButton;

  platform::Vec2 firstTouchPrevPos{}, secondTouchPrevPos{};
  float touchesPrevPosDifference = 0, touchesCurPosDifference = 0;
  float zoomModifier = 0;
  platform::Vec3 lastPanPosition{};

  // Bound to the zoom buttons: closer by kButtonZoomFactor, or farther by it.
  void ZoomIn();
  void ZoomOut();
  // Brings the camera `factor` times closer to the ground point it looks at (farther below
  // 1), within the height range.
  void ZoomBy(float factor);

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Pinch(platform::Camera& camera);
  void Pan(platform::Camera& camera);
  void PanCamera(platform::Camera& camera, platform::Vec3 newPanPosition);
  void ClampHeight();
  // Lets the zoom buttons be pressed only while the height range leaves room their way.
  void ShowRoomToZoom();
  // ZoomBy on that camera; answers the factor it could apply within the height range (0: none).
  double Closer(platform::Camera& camera, float factor);
  // ZoomBy keeping the ground under `screenPoint` (pixels from the bottom left) where it is.
  void ZoomAbout(platform::Camera& camera, float factor, platform::Vec3 screenPoint);
  // Back to showing the map's centre at its own zoom, after the map was redrawn.
  void GoHome(platform::Camera& camera, const platform::map::MapComponent& map);
  bool TouchesMove() const;

  std::uint64_t homeFor_ = 0;  // the map revision the camera last went back for
  bool wentHome_ = false;
};

}  // namespace app
