#pragma once
// Turns touches into movement of the map camera it sits on: two fingers pinching move the
// camera along its viewing axis, one finger dragging moves it over the ground. The camera's
// height is held between 60 and 1000 after every frame.
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "platform/engine/Weak.h"

namespace app {

class ZoomInZoomOut : public platform::Component {
 public:
  static constexpr float kMinHeight = 60;
  static constexpr float kMaxHeight = 1000;

  platform::Weak<platform::Camera> mainCamera;  // the camera on this object, taken at start
  float zoomModifierSpeed = 0.1f;               // zoom speed per pixel of pinch change
  float _move = 10;                             // world units per full screen width or height dragged

  platform::Vec2 firstTouchPrevPos{}, secondTouchPrevPos{};
  float touchesPrevPosDifference = 0, touchesCurPosDifference = 0;
  float zoomModifier = 0;
  platform::Vec3 lastPanPosition{};

 protected:
  void Start() override;
  void Update() override;

 private:
  void Pinch(platform::Camera& camera);
  void Pan(platform::Camera& camera);
  void PanCamera(platform::Camera& camera, platform::Vec3 newPanPosition);
};

}  // namespace app
