/*
 * Moves the camera found on this object by touch: two fingers push it along its view direction,
 * one finger slides it horizontally. Update picks the gesture from the touch count and afterwards
 * clamps the height, whatever the gesture did.
 */
#include "app/map/ZoomInZoomOut.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

namespace app {

using platform::Input;
using platform::TouchPhase;
using platform::Vec3;

void ZoomInZoomOut::Start() { mainCamera = GetComponent<platform::Camera>(); }

void ZoomInZoomOut::Update() {
  platform::Camera* camera = mainCamera.Get();
  if (camera) {
    const int touches = Input::touchCount();
    if (touches == 2)
      Pinch(*camera);
    else if (touches == 1)
      Pan(*camera);
  }
  // Without a camera there is nothing to move; the clamp still holds this object's height.
  platform::Transform& t = camera ? camera->transform() : transform();
  // Comes after the gestures because a pinch along a tilted view also changes the height. Only y
  // is limited, so x and z keep their movement.
  Vec3 p = t.position();
  p.y = std::clamp(p.y, kMinHeight, kMaxHeight);
  t.SetPosition(p);
}

// Subtracting the deltas gives the previous positions. Fingers now at x 100 and 200 with deltas -5
// and 5 were at 105 and 195: the distance grew from 90 to 100, so the camera moves forward by 10
// times zoomModifierSpeed times the frame time.
void ZoomInZoomOut::Pinch(platform::Camera& camera) {
  const platform::Touch first = Input::GetTouch(0);
  const platform::Touch second = Input::GetTouch(1);
  firstTouchPrevPos = first.position - first.deltaPosition;
  secondTouchPrevPos = second.position - second.deltaPosition;
  touchesPrevPosDifference = (firstTouchPrevPos - secondTouchPrevPos).Length();
  touchesCurPosDifference = (first.position - second.position).Length();
  zoomModifier = (first.deltaPosition - second.deltaPosition).Length() * zoomModifierSpeed;
  const float step = zoomModifier * static_cast<float>(gameObject().engine().clock().DeltaTime());
  platform::Transform& t = camera.transform();
  if (touchesPrevPosDifference > touchesCurPosDifference)
    t.SetPosition(t.position() - camera.forward() * step);  // fingers closer: zoom out
  else if (touchesPrevPosDifference < touchesCurPosDifference)
    t.SetPosition(t.position() + camera.forward() * step);  // fingers apart: zoom in
}

void ZoomInZoomOut::Pan(platform::Camera& camera) {
  const platform::Touch touch = Input::GetTouch(0);
  // Sets the starting point without moving, so the first drag step is not measured from an earlier
  // gesture.
  if (touch.phase == TouchPhase::Began)
    lastPanPosition = Input::mousePosition();
  else if (touch.phase == TouchPhase::Moved)
    PanCamera(camera, Input::mousePosition());
}

void ZoomInZoomOut::PanCamera(platform::Camera& camera, Vec3 newPanPosition) {
  // Dragging right moves the camera left, so the ground follows the finger.
  const Vec3 offset = camera.ScreenToViewportPoint(lastPanPosition - newPanPosition);
  // Vertical finger movement becomes movement along world z; the height stays unchanged.
  const Vec3 move{offset.x * _move, 0, offset.y * _move};
  platform::Transform& t = camera.transform();
  t.SetPosition(t.position() + move);
  // The next step then measures only the new movement.
  lastPanPosition = newPanPosition;
}

}  // namespace app
