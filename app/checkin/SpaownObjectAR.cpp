/*
 * Places one collectible on request and lists it with its map position, which the per-frame follow
 * works from; clearing destroys only the tagged children of the parent.
 */
#include "app/checkin/SpaownObjectAR.h"

#include <cstdio>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

namespace {
std::string PositionText(platform::Vec3 v) {
  char buffer[96];
  // Text beyond 95 characters is cut and still null-terminated, so huge coordinates cannot overrun
  // the buffer.
  std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
  return buffer;
}
}  // namespace

void SpaownObjectAR::SpwanMark(platform::map::LatLon PoitionOnMap, const std::string& DownloadURL,
                               const std::string& coin) {
  // No place id: these collectibles stand for no place of the backend.
  platform::GameObject* object = MakeCollectible(*this, PoitionOnMap, coin, DownloadURL, nullptr);
  // Without an object there is no transform to log and nothing to list.
  if (!object) return;
  platform::Debug::Log("posssssssssssssss" + PositionText(object->transform().localPosition));
  List(object, PoitionOnMap);
}

void SpaownObjectAR::DestroyPreviousChild() {
  if (platform::GameObject* parent = ParentObj.Get()) DestroyTaggedChildren(gameObject().engine(), parent->transform());
}

}  // namespace app
