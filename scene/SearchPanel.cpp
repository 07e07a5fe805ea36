#include "scene/SearchPanel.h"

#include "app/search/CatagoriesManager.h"
#include "app/search/CategoryResult.h"
#include "app/search/ForwardGeocodeUserInput.h"
#include "app/search/ReloadMap.h"

namespace scene {

namespace {
// A result card: name and address labels and the button that selects the place; a category
// place's card also shows its background and icon pictures.
platform::Template ResultCard(Engine& e, const char* name, bool pictures) {
  return [&e, name, pictures](Transform* parent) {
    GameObject* card = MakeNode(e, parent, name);
    Transform* c = &card->transform();
    auto* result = card->AddComponent<app::CategoryResult>();
    if (pictures) {
      result->BackImage = MakeImage(e, c, "BackImage");
      result->IconImage = MakeImage(e, c, "IconImage");
    }
    result->HEader = MakeText(e, c, "Header", "");
    result->Address = MakeText(e, c, "Address", "");
    OnClick(MakeButton(e, c, "Button", "Select"), result, [](app::CategoryResult& x) { x.OnCategoryClick(); });
    return card;
  };
}
}  // namespace

void BuildSearchPanel(Engine& e, Transform* mapScreen, app::SpawnOnMap* searchSpawner, platform::map::MapComponent* map,
                      app::PositionWithLocationProvider* userMarker) {
  GameObject* panel = MakeNode(e, mapScreen, "Search");
  Transform* p = &panel->transform();
  GameObject* results = MakeNode(e, p, "Results");
  auto* places = panel->AddComponent<app::CatagoriesManager>();
  places->prefebsize = kResultRowHeight;
  places->CategoryPrefeb = ResultCard(e, "MapPlaceCard", false);
  places->APICategoryPrefeb = ResultCard(e, "CategoryPlaceCard", true);
  places->ParentObject = MakeNode(e, &results->transform(), "Content");
  places->_spawnOnMap = searchSpawner;
  places->_map = map;

  platform::ui::InputField* field = MakeInput(e, p, "SearchField", "Search a place");
  auto* input = field->gameObject().AddComponent<app::ForwardGeocodeUserInput>();
  input->_inputField = field;
  input->_posWithLocationProvider = userMarker;
  auto* reload = field->gameObject().AddComponent<app::ReloadMap>();
  reload->_forwardGeocoder = input;
  OnClick(MakeButton(e, p, "SearchButton", "Search"), input, [](app::ForwardGeocodeUserInput& x) { x.OnSearch(); });
}

}  // namespace scene
