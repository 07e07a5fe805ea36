/*
 * Makes marker objects at map positions and puts them back there every frame. Start turns the
 * preset texts into markers and Update repositions whatever is listed, while SpwanMark and
 * SpwanPin add markers on request. A marker follows the map only once List has entered it beside
 * its position; that pairing by index is the state the methods share. OnNextSearch destroys the
 * tagged children and then empties both lists.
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

// Without a map the answer is the zero vector, which puts a marker at its parent's origin.
platform::Vec3 MarkerSpawner::WorldOf(LatLon position) const {
  platform::map::MapComponent* map = _map.Get();
  return map ? map->GeoToWorldPosition(position, true) : platform::Vec3{};
}

GameObject* MarkerSpawner::MakeMarker(const platform::Component& owner, platform::Transform* parent,
                                      LatLon position) const {
  GameObject* marker = owner.gameObject().engine().Instantiate(_markerTemplate, parent);
  if (!marker) {
    platform::Debug::LogError("Marker spawner: no marker template on " + owner.gameObject().Path());
    return nullptr;
  }
  marker->transform().localPosition = WorldOf(position);
  marker->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  return marker;
}

GameObject* MarkerSpawner::MakeCollectible(const platform::Component& owner, LatLon position, const std::string& coin,
                                           const std::string& imageUrl, const std::string* placeId) const {
  // Collectibles hang under the spawner itself, so its clearing finds them there.
  GameObject* marker = MakeMarker(owner, &owner.transform(), position);
  if (!marker) return nullptr;
  // A template without this component is logged, yet the marker is still returned, and SpwanMark
  // lists it. A null placeId leaves PlaceID as the template has it.
  if (auto* collectible = marker->GetComponent<ARPrefeb>()) {
    collectible->SetIcon(imageUrl);
    collectible->coin = coin;
    if (placeId) collectible->PlaceID = *placeId;
  } else {
    platform::Debug::LogError("Marker spawner: the collectible template on " + owner.gameObject().Path() +
                              " carries no collectible");
  }
  return marker;
}

void MarkerSpawner::List(GameObject* marker, LatLon position) {
  _locations.push_back(position);
  _spawnedObjects.emplace_back(marker);
}

void MarkerSpawner::SpawnPresets(const platform::Component& owner) {
  _locations.reserve(_locationStrings.size());
  _spawnedObjects.clear();
  for (const auto& text : _locationStrings) {
    const auto parsed = platform::map::ParseLatLon(text);
    if (!parsed) {
      // A preset the map cannot read is skipped rather than placed at 0,0.
      platform::Debug::LogError("Marker spawner: cannot read the position '" + text + "'");
      continue;
    }
    if (GameObject* marker = MakeMarker(owner, nullptr, *parsed)) List(marker, *parsed);
  }
}

void MarkerSpawner::FollowTheMap() {
  const std::size_t count = _spawnedObjects.size();
  for (std::size_t i = 0; i < count; ++i) {
    GameObject* marker = _spawnedObjects[i].Get();
    // A marker that is gone is skipped without shifting the rest: with marker 1 destroyed, marker
    // 2 still reads _locations[2].
    if (!marker) continue;
    marker->transform().localPosition = WorldOf(_locations[i]);
    marker->transform().localScale = {_spawnScale, _spawnScale, _spawnScale};
  }
}

// The alive check passes over a child already destroyed this frame, which is still among the
// children, so a second pass over the same parent does not destroy it again.
void MarkerSpawner::DestroyTaggedChildren(platform::Engine& engine, platform::Transform& parent) {
  // Destroying only marks the children dead; the list itself changes at the frame's end.
  for (platform::Transform* child : parent.children())
    if (child->gameObject().IsAlive() && child->gameObject().CompareTag(names::tag::kPlaceMarker))
      engine.Destroy(&child->gameObject());
}

// With AR set the marker hangs under this object and Header becomes its coin text. Otherwise it
// goes under ParentObj, or under no parent when that is unset, and ImageUrl and ID are not used.
void SpawnOnMap::SpwanMark(LatLon PoitionOnMap, const std::string& Header, const std::string& ImageUrl,
                           const std::string& ID, bool AR) {
  if (AR) {
    if (GameObject* marker = MakeCollectible(*this, PoitionOnMap, Header, ImageUrl, &ID)) List(marker, PoitionOnMap);
    return;
  }
  GameObject* marker = MakeMarker(*this, ParentObj ? &ParentObj->transform() : nullptr, PoitionOnMap);
  if (!marker) return;
  // Only the first text found takes the header; a marker with no text is listed all the same.
  if (auto labels = marker->GetComponentsInChildren<platform::ui::Text>(true); !labels.empty())
    labels.front()->text = Header;
  List(marker, PoitionOnMap);
}

void SpawnOnMap::SpwanPin(LatLon PositionOnMap) {
  if (GameObject* marker = MakeMarker(*this, ParentObj ? &ParentObj->transform() : nullptr, PositionOnMap))
    List(marker, PositionOnMap);
}

void SpawnOnMap::OnNextSearch() {
  platform::Engine& engine = gameObject().engine();
  DestroyTaggedChildren(engine, transform());
  if (GameObject* parent = ParentObj.Get()) DestroyTaggedChildren(engine, parent->transform());
  // The lists hold weak handles, so emptying them destroys no marker; that has to happen
  // separately, as above.
  _spawnedObjects.clear();
  _locations.clear();
}

}  // namespace app
