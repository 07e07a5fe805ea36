#include "platform/engine/Camera.h"

#include <cmath>
#include <numbers>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

namespace platform {

Vec3 Camera::ForwardOf(Vec3 eulerDegrees) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double pitch = eulerDegrees.x * kRad;
  const double yaw = eulerDegrees.y * kRad;
  return {static_cast<float>(std::sin(yaw) * std::cos(pitch)), static_cast<float>(-std::sin(pitch)),
          static_cast<float>(std::cos(yaw) * std::cos(pitch))};
}

Vec3 Camera::forward() const { return ForwardOf(transform().localEulerAngles); }

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
  // The camera fills the screen, so its pixel rectangle starts at the origin.
  return {screen.x / static_cast<float>(Input::screenWidth()), screen.y / static_cast<float>(Input::screenHeight()),
          screen.z};
}

Camera* Camera::main() {
  if (!Engine::HasCurrent()) return nullptr;
  for (Camera* camera : Engine::Current().FindObjectsOfType<Camera>())
    if (camera->enabled() && camera->gameObject().CompareTag(kMainCameraTag)) return camera;
  return nullptr;
}

}  // namespace platform
