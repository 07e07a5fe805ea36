/*
 * Keeps the search result list and passes marker and map requests on to their components. OnSearch
 * clears the markers and cards and hides the list. Each of the two card builders then gets a card
 * from MakeCard, which also opens a hidden list, fills it in and calls FitToCards to set the
 * container's height. The object shown and hidden comes from ListObject, while cards are always
 * made and counted under ParentObject.
 */
#include "app/search/CatagoriesManager.h"

#include "app/search/CategoryResult.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"
#include "platform/ui/ScrollRect.h"

namespace app {

using platform::Debug;

void CatagoriesManager::Start() {
  // Until this has run, or when there is no container, rt is unset and the sizing methods do
  // nothing.
  if (auto* parent = ParentObject.Get()) rt = parent->GetComponent<platform::ui::RectTransform>();
}

void CatagoriesManager::OnSearch() {
  Debug::Log("searching...................,,,");
  // Markers are cleared before the container is checked, so they go even when there is no list.
  if (SpawnOnMap* spawner = _spawnOnMap.Get()) spawner->OnNextSearch();
  platform::GameObject* parent = ParentObject.Get();
  if (!parent) return;
  for (platform::Transform* child : parent->transform().children())
    if (child->gameObject().IsAlive()) gameObject().engine().Destroy(&child->gameObject());
  CloseList();
}

platform::GameObject* CatagoriesManager::ListObject() const {
  if (platform::GameObject* list = ResultList.Get()) return list;
  return ParentObject.Get();
}

void CatagoriesManager::CloseList() {
  // The manager's own object is never switched off, since that would deactivate this component
  // along with the list.
  if (platform::GameObject* list = ListObject(); list && list != &gameObject()) list->SetActive(false);
}

bool CatagoriesManager::IsListOpen() const {
  const platform::GameObject* list = ListObject();
  // Looks at the list object's own flag only: a list under an inactive parent still counts as
  // open.
  return list && list->activeSelf();
}

int CatagoriesManager::CardCount() const {
  const platform::GameObject* parent = ParentObject.Get();
  if (!parent) return 0;
  int count = 0;
  // Cards that OnSearch has destroyed may still be among the children; counting them would make
  // the list too tall and hide that it is empty.
  for (const platform::Transform* child : parent->transform().children())
    if (child->gameObject().IsAlive()) ++count;
  return count;
}

CategoryResult* CatagoriesManager::MakeCard(const platform::Template& prefab) {
  platform::GameObject* parent = ParentObject.Get();
  if (!parent || !prefab) return nullptr;
  // Only a hidden list is opened and scrolled to its top, so further cards added to an open list
  // leave the user's scroll position alone.
  if (platform::GameObject* list = ListObject(); list && !list->activeSelf()) {
    list->SetActive(true);
    // A new list starts at its top, wherever the last one was left.
    if (auto* scroll = list->GetComponent<platform::ui::ScrollRect>()) scroll->SetVerticalNormalizedPosition(1);
  }
  platform::GameObject* card = gameObject().engine().Instantiate(prefab, &parent->transform());
  return card ? card->GetComponent<CategoryResult>() : nullptr;
}

void CatagoriesManager::FitToCards() {
  // The height is worked out afresh from the live cards, not added to: 3 cards at the default row
  // height of 100 give 300.
  if (auto* rect = rt.Get()) rect->sizeDelta.y = static_cast<float>(prefebsize * CardCount());
}

bool CatagoriesManager::SetBackendResponseButton(const std::string& Header, const std::string& Address,
                                                 const std::string& latitude, const std::string& longitude,
                                                 const std::string& backimage, const std::string& iconimage,
                                                 const std::string& PLaceID) {
  Debug::Log("start");
  // The two texts are joined into one, "30.1" and "31.2" becoming "30.1,31.2", and parsed before
  // MakeCard, so a bad position neither opens the list nor leaves a blank card.
  const auto position = platform::map::ParseLatLon(latitude + "," + longitude);
  if (!position) {
    // One bad entry must not cost the user the rest of the list.
    Debug::LogError("category place " + PLaceID + " \"" + Header + "\" has no card: " + position.error());
    return false;
  }
  CategoryResult* card = MakeCard(APICategoryPrefeb);
  if (!card) return false;
  if (auto* label = card->HEader.Get()) label->text = Header;
  if (auto* label = card->Address.Get()) label->text = Address;
  card->latLong = *position;
  card->SetBackImages(backimage);
  card->SetIcon(iconimage);
  card->PlaceID = PLaceID;
  // The card keeps which kind of place it holds, and CategoryResult hands that on to the booking
  // when tapped.
  card->_placeType = PlaceType::CalegoryPlace;
  FitToCards();
  Debug::Log("end");
  return true;
}

void CatagoriesManager::SetGmapResponseButton(const std::string& Header, const std::string& Address,
                                              platform::map::LatLon LatitudeLongitude, const std::string& PlaceID) {
  CategoryResult* card = MakeCard(CategoryPrefeb);
  if (!card) return;
  if (auto* label = card->HEader.Get()) label->text = Header;
  if (auto* label = card->Address.Get()) label->text = Address;
  card->latLong = LatitudeLongitude;
  card->PlaceID = PlaceID;
  card->_placeType = PlaceType::GoogleMapPlace;
  FitToCards();
}

void CatagoriesManager::SetPrefebSize(int NumofModel) {
  // Uses the caller's count instead of the live cards; the next card made sets the height again
  // from CardCount.
  if (auto* rect = rt.Get()) rect->sizeDelta.y = static_cast<float>(NumofModel * prefebsize);
}

void CatagoriesManager::SpawnMarkData(platform::map::LatLon PoitionOnMap, const std::string& Header) {
  if (SpawnOnMap* spawner = _spawnOnMap.Get()) spawner->SpwanMark(PoitionOnMap, Header, "", "", false);
}

void CatagoriesManager::OnCategoryClick(platform::map::LatLon center, double zoom) {
  if (auto* map = _map.Get()) map->UpdateMap(center, zoom);
}

}  // namespace app
