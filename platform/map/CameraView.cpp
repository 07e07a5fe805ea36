#include "platform/map/CameraView.h"

#include <cmath>
#include <numbers>

namespace platform::map {

namespace {
// A camera needs a real opening to see anything; outside it no scale exists.
double TanHalfFov(const Camera& camera) {
  const double fov = camera.fieldOfView;
  if (!std::isfinite(fov) || fov <= 0 || fov >= 180) return 0;
  return std::tan(fov * std::numbers::pi / 360.0);
}

// Screen pixels per scene unit when the map is drawn at its own zoom.
double OwnPixelsPerUnit(const MapComponent& map) { return kTileSize / map.view().TileWorldSize(); }
}  // namespace

std::optional<CameraGround> GroundUnder(const Camera& camera, double groundHeight) {
  const Vec3 eye = camera.transform().position();
  const double above = eye.y - groundHeight;
  if (!std::isfinite(above) || above <= 0) return std::nullopt;
  const Vec3 f = camera.forward();
  // A nearly level axis meets the ground beyond any map; such a camera is read as looking down.
  if (f.y < -1e-3f) {
    const double t = above / -f.y;
    return CameraGround{
        {static_cast<float>(eye.x + f.x * t), static_cast<float>(groundHeight), static_cast<float>(eye.z + f.z * t)},
        t};
  }
  return CameraGround{{eye.x, static_cast<float>(groundHeight), eye.z}, above};
}

double PixelsPerUnit(const Camera& camera, double distance, double screenHeight) {
  const double tanHalf = TanHalfFov(camera);
  if (tanHalf <= 0 || !(distance > 0)) return 0;
  return screenHeight / (2.0 * distance * tanHalf);
}

MapView ViewThroughCamera(const MapComponent& map, const Camera& camera, Viewport screen) {
  const std::optional<CameraGround> ground = GroundUnder(camera, map.transform().position().y);
  if (!ground) return map.view();
  const double ppu = PixelsPerUnit(camera, ground->distance, screen.height);
  const double zoom = map.Zoom() + std::log2(ppu / OwnPixelsPerUnit(map));
  const LatLon centre = map.WorldToGeoPosition(ground->point);
  if (!std::isfinite(zoom) || !IsFinite(centre)) return map.view();
  return MapView(centre, zoom, map.view().TileWorldSize());
}

double HomeDistance(const MapComponent& map, const Camera& camera, double screenHeight) {
  const double tanHalf = TanHalfFov(camera);
  if (tanHalf <= 0) return 0;
  return screenHeight / (2.0 * tanHalf * OwnPixelsPerUnit(map));
}

Vec3 HomePosition(const MapComponent& map, const Camera& camera, Viewport screen, Vec2 screenPoint) {
  const double distance = HomeDistance(map, camera, screen.height);
  const double ppu = OwnPixelsPerUnit(map);
  const Vec3 origin = map.transform().position();
  // The picture is north-up whichever way the camera turns: x east, z north.
  const Vec3 ground{static_cast<float>(origin.x - (screenPoint.x - screen.width / 2.0) / ppu), origin.y,
                    static_cast<float>(origin.z - (screenPoint.y - screen.height / 2.0) / ppu)};
  const Vec3 f = camera.forward();
  if (f.y < -1e-3f) return ground - f * static_cast<float>(distance);
  return {ground.x, static_cast<float>(ground.y + distance), ground.z};
}

}  // namespace platform::map
