#pragma once
// A camera on a scene object: it looks along the forward axis of the object's rotation and
// maps screen pixels (the Input screen size) to viewport fractions. Camera::main() is the
// scene's main camera, the first active one tagged "MainCamera".
#include "platform/engine/Component.h"
#include "platform/engine/Physics.h"
#include "platform/engine/Vector.h"

namespace platform {

class Camera : public Component {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // The unit viewing axis of this camera's object.
  Vec3 forward() const;
  // The unit axes of the picture: right and up as the camera sees them (roll does not turn them).
  Vec3 right() const;
  Vec3 up() const;
  // The ray from the near clip plane through `screen` (pixels from the bottom left of the
  // Input screen), for a perspective view of `fieldOfView` vertically and the screen's aspect.
  Ray ScreenPointToRay(Vec3 screen) const;
  // x and y as fractions of the screen's width and height; z passes through.
  Vec3 ScreenToViewportPoint(Vec3 screen) const;

  // The first enabled camera on an active object tagged "MainCamera" in the current engine,
  // or null.
  static Camera* main();
  // The same for the given engine.
  static Camera* main(const Engine& engine);
  // The forward axis for Euler angles in degrees (x pitch, y yaw; roll does not turn it):
  // (sin yaw cos pitch, -sin pitch, cos yaw cos pitch), so a pitch of 90 looks straight down.
  static Vec3 ForwardOf(Vec3 eulerDegrees);
};

}  // namespace platform
