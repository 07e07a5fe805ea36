#include "app/checkin/DragToTurn.h"

#include <cmath>
#include <numbers>

#include "platform/device/Device.h"
#include "platform/engine/Input.h"

namespace app {

void DragToTurn::OnDisable() { platform::device::Device::Current().compass.Release(); }

void DragToTurn::Update() {
  platform::device::CompassService& compass = platform::device::Device::Current().compass;
  if (platform::GameObject* screen = _screen.Get(); screen && !screen->activeInHierarchy()) {
    compass.Release();
    return;
  }
  compass.Claim();
  compass.Poll();
  if (const auto& heading = compass.Heading()) {
    // The compass counts clockwise from north as the view's yaw does from the scene's z (north).
    platform::Vec3 angles = transform().localEulerAngles;
    angles.y = static_cast<float>(*heading);
    transform().localEulerAngles = angles;
    return;
  }
  if (platform::Input::touchCount() != 1) return;
  const platform::Touch touch = platform::Input::GetTouch(0);
  if (touch.phase != platform::TouchPhase::Moved || touch.deltaPosition.x == 0) return;
  const auto* camera = GetComponent<platform::Camera>();
  const float width = static_cast<float>(platform::Input::screenWidth());
  const float height = static_cast<float>(platform::Input::screenHeight());
  if (!camera || width <= 0 || height <= 0) return;
  // The screen's width spans the horizontal field of view: a drag across it turns the view by
  // that angle, the other way, so the point under the finger stays under it.
  const double halfVertical = camera->fieldOfView * std::numbers::pi / 360.0;
  const double horizontal = 2 * std::atan(std::tan(halfVertical) * width / height) * 180.0 / std::numbers::pi;
  platform::Transform& t = transform();
  platform::Vec3 angles = t.localEulerAngles;
  angles.y = static_cast<float>(std::fmod(angles.y - touch.deltaPosition.x / width * horizontal + 360.0, 360.0));
  t.localEulerAngles = angles;
}

}  // namespace app
