#pragma once
// The place search's result list and its map: builds the two kinds of result card as the
// last children of the list container and sizes the list to one row per card, clears cards
// and markers before each new search, marks the chosen place and moves the map. The list
// shows only while it holds cards (or until closed), so an empty or closed list covers none
// of the map.
#include <string>

#include "app/account/Singleton.h"
#include "app/map/SpawnOnMap.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/RectTransform.h"

namespace app {

class CategoryResult;

class CatagoriesManager : public Singleton<CatagoriesManager> {
 public:
  int prefebsize = 100;                  // height of one card row
  platform::Template CategoryPrefeb;     // a map place's card: no pictures
  platform::Template APICategoryPrefeb;  // a category place's card: background and icon
  platform::Weak<platform::GameObject> ParentObject;
  platform::Weak<SpawnOnMap> _spawnOnMap;
  platform::Weak<platform::map::MapComponent> _map;
  platform::Weak<platform::ui::RectTransform> rt;  // taken from ParentObject at start
  // What shows the cards (the list's viewport around ParentObject): shown with the first
  // card, hidden when the cards go or the list is closed. Unset: ParentObject's own object.
  platform::Weak<platform::GameObject> ResultList;

  void OnSearch();
  // Returns whether a card was made: a place whose position is not two numbers gets none.
  bool SetBackendResponseButton(const std::string& Header, const std::string& Address, const std::string& latitude,
                                const std::string& longitude, const std::string& backimage,
                                const std::string& iconimage, const std::string& PLaceID);
  void SetGmapResponseButton(const std::string& Header, const std::string& Address,
                             platform::map::LatLon LatitudeLongitude, const std::string& PlaceID);
  void SetPrefebSize(int NumofModel);
  void SpawnMarkData(platform::map::LatLon PoitionOnMap, const std::string& Header);
  void OnCategoryClick(platform::map::LatLon center, double zoom);

  // The live cards, in list order.
  int CardCount() const;
  // Hides the list; the next card shows it again, scrolled to its top.
  void CloseList();
  bool IsListOpen() const;

 protected:
  void Start() override;

 private:
  CategoryResult* MakeCard(const platform::Template& prefab);
  void FitToCards();
  platform::GameObject* ListObject() const;
};

}  // namespace app
