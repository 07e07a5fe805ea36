/*
 * Keeps markers standing at their geographic positions on the map. Start turns the preset texts
 * into markers, SpwanMark adds single ones later, and both go through Place. Update then
 * recomputes the position and scale of each living marker every frame, pairing objects and
 * coordinates by index. Clearing destroys tagged objects under ParentObj without touching the
 * lists.
 */
#include "app/checkin/SpaownObjectAR.h"

#include <cstdio>

#include "app/SceneNames.h"
#include "app/checkin/ARPrefeb.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"

namespace app {

using platform::GameObject;
using platform::map::LatLon;

namespace {
std::string PositionText(platform::Vec3 v) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
  return buffer;
}
}  // namespace

// With no map every position becomes the zero vector, so markers gather at the origin instead of
// the call failing.
platform::Vec3 SpaownObjectAR::WorldOf(LatLon position) const {
  const platform::map::MapComponent* map = _map.Get();
  return map ? map->GeoToWorldPosition(position, true) : platform::Vec3{};
}

// Null means there was nothing to clone, which is already logged; callers must then leave both
// lists alone, or later entries would pair with the wrong position.
GameObject* SpaownObjectAR::Place(platform::Transform* parent, LatLon position) {
  GameObject* object = gameObject().engine().Instantiate(_markerTemplate, parent);
  if (!object) {
    platform::Debug::LogError("SpaownObjectAR: no collectible template on " + gameObject().Path());
    return nullptr;
  }
  object->transform().localPosition = WorldOf(position);
  object->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  return object;
}

void SpaownObjectAR::Start() {
  _locations.reserve(_locationStrings.size());
  _spawnedObjects.clear();
  for (const auto& text : _locationStrings) {
    const auto parsed = platform::map::ParseLatLon(text);
    if (!parsed) {
      // A preset the map cannot read is skipped rather than placed at 0,0.
      platform::Debug::LogError("SpaownObjectAR: cannot read the position '" + text + "'");
      continue;
    }
    GameObject* object = Place(nullptr, *parsed);
    if (!object) continue;
    _locations.push_back(*parsed);
    _spawnedObjects.emplace_back(object);
  }
}

void SpaownObjectAR::Update() {
  const std::size_t count = _spawnedObjects.size();
  for (std::size_t i = 0; i < count; ++i) {
    // One destroyed by DestroyPreviousChild keeps its slot, so the lists stay parallel.
    GameObject* object = _spawnedObjects[i].Get();
    if (!object) continue;
    // Recomputed each frame because the same coordinates can land elsewhere in the world when the
    // map moves; rewriting the scale lets a changed _spawnScale reach markers already placed.
    object->transform().localPosition = WorldOf(_locations[i]);
    object->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  }
}

// Unlike the presets, which are given no parent, this marker becomes a child of the component's
// own object. A template without ARPrefeb is still placed, just without picture or coin.
void SpaownObjectAR::SpwanMark(LatLon PoitionOnMap, const std::string& DownloadURL, const std::string& coin) {
  GameObject* object = Place(&transform(), PoitionOnMap);
  if (!object) return;
  platform::Debug::Log("posssssssssssssss" + PositionText(object->transform().localPosition));
  if (auto* collectible = object->GetComponent<ARPrefeb>()) {
    collectible->SetIcon(DownloadURL);
    collectible->coin = coin;
  }
  _locations.push_back(PoitionOnMap);
  _spawnedObjects.emplace_back(object);
}

void SpaownObjectAR::DestroyPreviousChild() {
  GameObject* parent = ParentObj.Get();
  if (!parent) return;
  platform::Engine& engine = gameObject().engine();
  // Destroying only marks the children dead; the list itself changes at the frame's end.
  for (platform::Transform* child : parent->transform().children())
    if (child->gameObject().IsAlive() && child->gameObject().CompareTag(names::tag::kPlaceMarker))
      engine.Destroy(&child->gameObject());
}

}  // namespace app
