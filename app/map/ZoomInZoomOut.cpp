#include "app/map/ZoomInZoomOut.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/map/CameraView.h"

namespace app {

using platform::Input;
using platform::TouchPhase;
using platform::Vec3;

namespace {
double GroundHeightOf(const platform::map::MapComponent* map) { return map ? map->transform().position().y : 0.0; }
}  // namespace

void ZoomInZoomOut::Start() { mainCamera = GetComponent<platform::Camera>(); }

bool ZoomInZoomOut::TouchesMove() const {
  const platform::GameObject* screen = _screen.Get();
  return !_screen || (screen && screen->activeInHierarchy());
}

void ZoomInZoomOut::Update() {
  platform::Camera* camera = mainCamera.Get();
  const platform::map::MapComponent* map = _map.Get();
  if (camera && map && map->IsInitialized() && (!wentHome_ || map->view().Revision() != homeFor_))
    GoHome(*camera, *map);
  if (camera) {
    const int touches = Input::touchCount();
    if (!TouchesMove()) {
      // A finger that was down while the screen was hidden pans from where it is now.
      if (touches == 1) lastPanPosition = Input::mousePosition();
    } else if (touches == 2) {
      Pinch(*camera);
    } else if (touches == 1) {
      Pan(*camera);
    }
  }
  ClampHeight();
}

void ZoomInZoomOut::LateUpdate() {
  // A map redrawn by a routine or a late handler this frame is shown right in this frame.
  platform::Camera* camera = mainCamera.Get();
  const platform::map::MapComponent* map = _map.Get();
  if (camera && map && map->IsInitialized() && wentHome_ && map->view().Revision() != homeFor_) {
    GoHome(*camera, *map);
    ClampHeight();
  }
}

void ZoomInZoomOut::ShowRoomToZoom() {
  const platform::Camera* camera = mainCamera.Get();
  if (!camera) return;
  // A hair inside the range, so that a camera resting on its end counts as there.
  constexpr float kSlack = 0.01f;
  const float height = camera->transform().position().y;
  if (platform::ui::Button* in = _zoomInButton.Get()) in->interactable = height > kMinHeight + kSlack;
  if (platform::ui::Button* out = _zoomOutButton.Get()) out->interactable = height < kMaxHeight - kSlack;
}

void ZoomInZoomOut::ClampHeight() {
  // Without a camera there is nothing to move; the clamp still holds this object's height.
  platform::Camera* camera = mainCamera.Get();
  platform::Transform& t = camera ? camera->transform() : transform();
  Vec3 p = t.position();
  p.y = std::clamp(p.y, kMinHeight, kMaxHeight);
  t.SetPosition(p);
  ShowRoomToZoom();
}

void ZoomInZoomOut::GoHome(platform::Camera& camera, const platform::map::MapComponent& map) {
  homeFor_ = map.view().Revision();
  wentHome_ = true;
  const platform::map::Viewport screen{static_cast<double>(Input::screenWidth()),
                                       static_cast<double>(Input::screenHeight())};
  const platform::Vec2 at{static_cast<float>(homeViewportPoint.x * screen.width),
                          static_cast<float>(homeViewportPoint.y * screen.height)};
  camera.transform().SetPosition(platform::map::HomePosition(map, camera, screen, at));
}

void ZoomInZoomOut::Pinch(platform::Camera& camera) {
  const platform::Touch first = Input::GetTouch(0);
  const platform::Touch second = Input::GetTouch(1);
  firstTouchPrevPos = first.position - first.deltaPosition;
  secondTouchPrevPos = second.position - second.deltaPosition;
  touchesPrevPosDifference = (firstTouchPrevPos - secondTouchPrevPos).Length();
  touchesCurPosDifference = (first.position - second.position).Length();
  zoomModifier = (first.deltaPosition - second.deltaPosition).Length() * zoomModifierSpeed;
  if (_map && touchesPrevPosDifference > 0 && touchesCurPosDifference > 0) {
    // Over a map the ground grows and shrinks with the fingers' spread, so the zoom keeps up
    // with them at any frame rate; fingers closer zoom out, farther apart zoom in.
    if (touchesPrevPosDifference != touchesCurPosDifference) {
      const platform::Vec2 middle = (first.position + second.position) * 0.5f;
      ZoomAbout(camera, touchesCurPosDifference / touchesPrevPosDifference, {middle.x, middle.y, 0});
    }
    return;
  }
  const float step = zoomModifier * static_cast<float>(gameObject().engine().clock().DeltaTime());
  platform::Transform& t = camera.transform();
  if (touchesPrevPosDifference > touchesCurPosDifference)
    t.SetPosition(t.position() - camera.forward() * step);  // fingers closer: zoom out
  else if (touchesPrevPosDifference < touchesCurPosDifference)
    t.SetPosition(t.position() + camera.forward() * step);  // fingers apart: zoom in
}

void ZoomInZoomOut::ZoomIn() { ZoomBy(kButtonZoomFactor); }
void ZoomInZoomOut::ZoomOut() { ZoomBy(1 / kButtonZoomFactor); }

void ZoomInZoomOut::ZoomBy(float factor) {
  platform::Camera* camera = mainCamera ? mainCamera.Get() : GetComponent<platform::Camera>();
  if (camera) Closer(*camera, factor);
  ShowRoomToZoom();
}

void ZoomInZoomOut::ZoomAbout(platform::Camera& camera, float factor, Vec3 screenPoint) {
  const auto ground = platform::map::GroundUnder(camera, GroundHeightOf(_map.Get()));
  const double ppu = ground ? platform::map::PixelsPerUnit(camera, ground->distance, Input::screenHeight()) : 0;
  const double f = Closer(camera, factor);
  if (!(ppu > 0) || !(f > 0)) return;
  // The ground under the fingers stays under them: what lay that far from the middle now lies
  // 1/f as far, so the camera makes up the rest towards it.
  const double keep = 1 - 1 / f;
  const double dx = (screenPoint.x - Input::screenWidth() / 2.0) / ppu * keep;
  const double dz = (screenPoint.y - Input::screenHeight() / 2.0) / ppu * keep;
  platform::Transform& t = camera.transform();
  t.SetPosition(t.position() + Vec3{static_cast<float>(dx), 0, static_cast<float>(dz)});
}

double ZoomInZoomOut::Closer(platform::Camera& camera, float factor) {
  if (!std::isfinite(factor) || factor <= 0) return 0;
  const double groundHeight = GroundHeightOf(_map.Get());
  const auto ground = platform::map::GroundUnder(camera, groundHeight);
  if (!ground) return 0;
  platform::Transform& t = camera.transform();
  const double above = t.position().y - groundHeight;
  // Along the viewing axis the height shrinks with the distance, so holding the new height
  // in range keeps the point looked at where it is.
  const double low = kMinHeight - groundHeight, high = kMaxHeight - groundHeight;
  double f = factor;
  if (above / f < low) f = above / low;
  if (above / f > high) f = above / high;
  if (!(f > 0) || !std::isfinite(f)) return 0;
  const Vec3 eye = t.position();
  const Vec3 towards = ground->point - eye;
  t.SetPosition(eye + towards * static_cast<float>(1 - 1 / f));
  return f;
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
  const Vec3 dragged = lastPanPosition - newPanPosition;
  Vec3 move;
  const auto ground = _map ? platform::map::GroundUnder(camera, GroundHeightOf(_map.Get())) : std::nullopt;
  const double ppu = ground ? platform::map::PixelsPerUnit(camera, ground->distance, Input::screenHeight()) : 0;
  if (ppu > 0) {
    // Over a map the ground under the finger stays under it: the pan covers what the
    // finger covered, at the scale the camera sees the ground.
    move = {static_cast<float>(dragged.x / ppu), 0, static_cast<float>(dragged.y / ppu)};
  } else {
    const Vec3 offset = camera.ScreenToViewportPoint(dragged);
    move = {offset.x * _move, 0, offset.y * _move};
  }
  platform::Transform& t = camera.transform();
  t.SetPosition(t.position() + move);
  lastPanPosition = newPanPosition;
}

}  // namespace app
