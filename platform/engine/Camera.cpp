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

Vec3 Camera::right() const {
  const double yaw = transform().localEulerAngles.y * std::numbers::pi / 180.0;
  return {static_cast<float>(std::cos(yaw)), 0, static_cast<float>(-std::sin(yaw))};
}

Vec3 Camera::up() const {
  // forward x right: with x east, y up and z north, looking north gives y.
  const Vec3 f = forward();
  const Vec3 r = right();
  return {f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
}

Ray Camera::ScreenPointToRay(Vec3 screen) const {
  const double width = Input::screenWidth();
  const double height = Input::screenHeight();
  const double tanHalf = std::tan(fieldOfView * std::numbers::pi / 360.0);
  const double sideways = (2.0 * screen.x / width - 1.0) * tanHalf * (width / height);
  const double upwards = (2.0 * screen.y / height - 1.0) * tanHalf;
  const Vec3 through = forward() + right() * static_cast<float>(sideways) + up() * static_cast<float>(upwards);
  const Vec3 direction = through * (1 / through.Length());
  // The near plane lies `nearClipPlane` ahead along the forward axis, further along a slanted ray.
  return {transform().position() + through * nearClipPlane, direction};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
  // The camera fills the screen, so its pixel rectangle starts at the origin.
  return {screen.x / static_cast<float>(Input::screenWidth()), screen.y / static_cast<float>(Input::screenHeight()),
          screen.z};
}

Camera* Camera::main() { return Engine::HasCurrent() ? main(Engine::Current()) : nullptr; }

Camera* Camera::main(const Engine& engine) {
  for (Camera* camera : engine.FindObjectsOfType<Camera>())
    if (camera->enabled() && camera->gameObject().CompareTag(kMainCameraTag)) return camera;
  return nullptr;
}

}  // namespace platform
