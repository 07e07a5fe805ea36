#include "scene/SearchPanel.h"

#include "app/search/CatagoriesManager.h"
#include "app/search/CategoryResult.h"
#include "app/search/ForwardGeocodeUserInput.h"
#include "app/search/ReloadMap.h"
#include "platform/ui/ScrollRect.h"

namespace scene {

namespace {
namespace theme = platform::render::theme;
constexpr float kBarHeight = 56;
constexpr float kButtonWidth = 104;
constexpr float kResultsHeight = 440;
constexpr float kCardHeight = 88;
// Where a card's texts end: the select button sits to their right.
constexpr float kCardTextWidth = theme::kCanvasWidth - 2 * theme::kMargin - 88 - 12 - theme::kGap;

// A result card: name and address labels and the button that selects the place; a category
// place's card also shows its background and icon pictures.
platform::Template ResultCard(Engine& e, const char* name, bool pictures) {
  return [&e, name, pictures](Transform* parent) {
    GameObject* card = MakeNode(e, parent, name);
    card->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
    PlaceInFlow(*card, kCardHeight);
    Transform* c = &card->transform();
    auto* result = card->AddComponent<app::CategoryResult>();
    // The picture on the left, the name and address beside it, the select action on the right.
    float textLeft = theme::kMargin - theme::kGap;
    if (pictures) {
      result->BackImage = MakeImage(e, c, "BackImage");
      Place(result->BackImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {64, 64});
      result->IconImage = MakeImage(e, c, "IconImage");
      Place(result->IconImage->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {28, 0}, {32, 32});
      textLeft = 12 + 64 + 12;
    }
    result->HEader = MakeText(e, c, "Header", "");
    result->HEader->fontSize = theme::kLabel;
    PlaceFromTop(result->HEader.Get(), textLeft, 12, kCardTextWidth - textLeft, 32);
    result->Address = MakeText(e, c, "Address", "");
    result->Address->fontSize = theme::kCaption;
    result->Address->color = theme::ToColor(theme::kMuted);
    PlaceFromTop(result->Address.Get(), textLeft, 48, kCardTextWidth - textLeft, 24);
    platform::ui::Button* select = MakeSecondaryButton(e, c, "Button", "Select");
    Place(select->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {88, theme::kTouch});
    OnClick(select, result, [](app::CategoryResult& x) { x.OnCategoryClick(); });
    return card;
  };
}
}  // namespace

void BuildSearchPanel(Engine& e, Transform* mapScreen, app::SpawnOnMap* searchSpawner, platform::map::MapComponent* map,
                      app::PositionWithLocationProvider* userMarker) {
  // A rounded bar floating over the map 24 units from the edges, its results opening below
  // it as cards.
  GameObject* panel = MakeNode(e, mapScreen, "Search");
  panel->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  PlaceRow(*panel, theme::kEdgeClear, kBarHeight);
  Transform* p = &panel->transform();
  // The results scroll under the bar; they show only while there are cards, so a closed or
  // empty list leaves the map (and the user's dot) uncovered.
  GameObject* results = MakeNode(e, p, "Results");
  Place(*results, {0, 0}, {1, 0}, {0.5f, 1}, {0, -theme::kGap}, {0, kResultsHeight});
  auto* scroll = results->AddComponent<platform::ui::ScrollRect>();
  scroll->verticalScrollbar = MakeNode(e, &results->transform(), "Scrollbar")->AddComponent<platform::ui::Scrollbar>();
  results->SetActive(false);
  auto* places = panel->AddComponent<app::CatagoriesManager>();
  places->prefebsize = kResultRowHeight;
  places->CategoryPrefeb = ResultCard(e, "MapPlaceCard", false);
  places->APICategoryPrefeb = ResultCard(e, "CategoryPlaceCard", true);
  places->ParentObject = MakeNode(e, &results->transform(), "Content");
  places->ResultList = results;
  places->_spawnOnMap = searchSpawner;
  places->_map = map;

  platform::ui::InputField* field = MakeInput(e, p, "SearchField", "Search a place");
  PlaceFill(field->gameObject(), 0, 0, kButtonWidth + theme::kGap, 0);
  auto* input = field->gameObject().AddComponent<app::ForwardGeocodeUserInput>();
  input->_inputField = field;
  input->_posWithLocationProvider = userMarker;
  // Nothing found: a line on a card under the bar, in place of the list.
  GameObject* none = MakeNode(e, p, "NoResults");
  none->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  Place(*none, {0, 0}, {1, 0}, {0.5f, 1}, {0, -theme::kGap}, {0, 72});
  platform::ui::Text* noneText = MakeText(e, &none->transform(), "Message", "");
  noneText->fontSize = theme::kLabel;
  PlaceFill(noneText->gameObject(), 16, 8, 16, 8);
  none->SetActive(false);
  input->_noResults = none;
  input->_noResultsText = noneText;
  auto* reload = field->gameObject().AddComponent<app::ReloadMap>();
  reload->_forwardGeocoder = input;
  // Escape closes the list and keeps the text; the clear control at the field's right end, a
  // full touch target, empties the field as well.
  field->escapeCancels = true;
  platform::ui::Button* clear = MakeTextButton(e, p, "ClearButton", "\u00d7");
  Place(clear->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-(kButtonWidth + theme::kGap), 0},
        {theme::kTouch, theme::kTouch});
  if (platform::ui::Text* label = clear->transform().GetChild(0)->gameObject().GetComponent<platform::ui::Text>())
    label->fontSize = theme::kHeading;
  clear->gameObject().SetActive(false);
  input->_clearButton = &clear->gameObject();
  OnClick(clear, input, [](app::ForwardGeocodeUserInput& x) { x.ClearSearch(); });
  platform::ui::Button* search = MakeButton(e, p, "SearchButton", "Search");
  Place(search->gameObject(), {1, 0}, {1, 1}, {1, 0.5f}, {}, {kButtonWidth, 0});
  OnClick(search, input, [](app::ForwardGeocodeUserInput& x) { x.OnSearch(); });
}

}  // namespace scene
