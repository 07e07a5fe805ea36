/*
 * Turns geographic positions into marker objects made from one template and records each marker
 * with its position. The spawning methods go through MakeMarker, which places and scales the
 * object, and then append to both lists. Update walks the lists by index and converts every
 * position again through the map, so markers follow its movement. OnNextSearch destroys tagged
 * children and empties the lists before new markers are added.
 */
#include "app/map/SpawnOnMap.h"

#include "app/checkin/ARPrefeb.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"
#include "platform/ui/Text.h"

namespace app {

using platform::GameObject;
using platform::map::LatLon;

// With no map the result is the zero vector, so markers gather at their parent's origin.
platform::Vec3 SpawnOnMap::WorldOf(LatLon position) const {
  platform::map::MapComponent* map = _map.Get();
  return map ? map->GeoToWorldPosition(position, true) : platform::Vec3{};
}

// Returns null, after logging, when nothing could be instantiated; callers must then leave both
// lists alone. The position is written as a local one, so it is relative to the parent.
GameObject* SpawnOnMap::MakeMarker(platform::Transform* parent, LatLon position) {
  GameObject* marker = gameObject().engine().Instantiate(_markerTemplate, parent);
  if (!marker) {
    platform::Debug::LogError("SpawnOnMap: no marker template on " + gameObject().Path());
    return nullptr;
  }
  marker->transform().localPosition = WorldOf(position);
  marker->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  return marker;
}

void SpawnOnMap::Start() {
  _locations.reserve(_locationStrings.size());
  _spawnedObjects.clear();
  for (const auto& text : _locationStrings) {
    const auto parsed = platform::map::ParseLatLon(text);
    if (!parsed) {
      // A preset the map cannot read is skipped rather than placed at 0,0.
      platform::Debug::LogError("SpawnOnMap: cannot read the position '" + text + "'");
      continue;
    }
    GameObject* marker = MakeMarker(nullptr, *parsed);
    if (!marker) continue;
    _locations.push_back(*parsed);
    _spawnedObjects.emplace_back(marker);
  }
}

// With AR set, the work goes to SpawnCollectible, which uses all the values. A plain marker uses
// only Header, written into the first text found below it, and ignores ImageUrl and ID.
void SpawnOnMap::SpwanMark(LatLon PoitionOnMap, const std::string& Header, const std::string& ImageUrl,
                           const std::string& ID, bool AR) {
  if (AR) {
    SpawnCollectible(PoitionOnMap, Header, ImageUrl, ID);
    return;
  }
  GameObject* marker = MakeMarker(ParentObj ? &ParentObj->transform() : nullptr, PoitionOnMap);
  if (!marker) return;
  if (auto labels = marker->GetComponentsInChildren<platform::ui::Text>(true); !labels.empty())
    labels.front()->text = Header;
  // Both lists grow together or not at all, so they stay parallel.
  _locations.push_back(PoitionOnMap);
  _spawnedObjects.emplace_back(marker);
}

void SpawnOnMap::SpawnCollectible(LatLon position, const std::string& Header, const std::string& ImageUrl,
                                  const std::string& ID) {
  // Collectibles hang under the spawner itself, so its clearing finds them there.
  GameObject* marker = MakeMarker(&transform(), position);
  if (!marker) return;
  // A template without this component still yields a marker that is placed and tracked; only its
  // picture, coin and place id are missing.
  if (auto* collectible = marker->GetComponent<ARPrefeb>()) {
    collectible->SetIcon(ImageUrl);
    collectible->coin = Header;
    collectible->PlaceID = ID;
  } else {
    platform::Debug::LogError("SpawnOnMap: the collectible template on " + gameObject().Path() +
                              " carries no collectible");
  }
  _locations.push_back(position);
  _spawnedObjects.emplace_back(marker);
}

// Like a plain SpwanMark, but the template's own label text stays.
void SpawnOnMap::SpwanPin(LatLon PositionOnMap) {
  GameObject* marker = MakeMarker(ParentObj ? &ParentObj->transform() : nullptr, PositionOnMap);
  if (!marker) return;
  _locations.push_back(PositionOnMap);
  _spawnedObjects.emplace_back(marker);
}

void SpawnOnMap::Update() {
  const std::size_t count = _spawnedObjects.size();
  for (std::size_t i = 0; i < count; ++i) {
    GameObject* marker = _spawnedObjects[i].Get();
    if (!marker) continue;  // its parent went; the slot stays until the next clear
    marker->transform().localPosition = WorldOf(_locations[i]);
    // Written every frame, so a change of _spawnScale reaches markers that already exist.
    marker->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  }
}

// The tag check spares other children of the spawner and of ParentObj. The IsAlive check skips
// children already destroyed this frame, which are still in the list.
void SpawnOnMap::OnNextSearch() {
  platform::Engine& engine = gameObject().engine();
  auto clearTagged = [&](platform::Transform& parent) {
    // Destroying only marks the children dead; the list itself changes at the frame's end.
    const auto& children = parent.children();
    for (platform::Transform* child : children)
      if (child->gameObject().IsAlive() && child->gameObject().CompareTag(names::tag::kPlaceMarker))
        engine.Destroy(&child->gameObject());
  };
  clearTagged(transform());
  if (GameObject* parent = ParentObj.Get()) clearTagged(parent->transform());
  // Emptied together and at once, so Update no longer moves markers that are waiting to be
  // removed.
  _spawnedObjects.clear();
  _locations.clear();
}

}  // namespace app
