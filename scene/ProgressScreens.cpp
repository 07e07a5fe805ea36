#include "scene/ProgressScreens.h"

#include "app/progress/CategoryPrefeb.h"
#include "app/progress/CategoryProgress.h"
#include "app/progress/CollectiblePrefeb.h"
#include "app/progress/CollectiblesProgress.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ScrollRect.h"

namespace scene {

namespace {
using platform::nav::Navigation;
namespace theme = platform::render::theme;
constexpr float kCardHeight = 88;

// A card of a list: a slot of the flow on the raised surface.
GameObject* ListCard(Engine& e, Transform* parent, const char* name) {
  GameObject* card = MakeNode(e, parent, name);
  card->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurfaceRaised);
  PlaceInFlow(*card, kCardHeight);
  return card;
}

// A square picture `left` units from a card's left edge, centred on its height.
void CardPicture(platform::ui::Image* image, float left, float side) {
  Place(image->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {left, 0}, {side, side});
}

// A card of the category list: both pictures, the category's name and its check-ins.
platform::Template CategoryCard(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = ListCard(e, parent, "CategoryCard");
    Transform* c = &card->transform();
    auto* filler = card->AddComponent<app::CategoryPrefeb>();
    filler->_DarkImage = MakeImage(e, c, "DarkImage");
    CardPicture(filler->_DarkImage.Get(), 12, 64);
    filler->_LightImage = MakeImage(e, c, "LightImage");
    CardPicture(filler->_LightImage.Get(), 28, 32);
    filler->Header = MakeText(e, c, "Header", "");
    filler->Header->fontSize = theme::kLabel;
    Place(filler->Header->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -12}, {-100, 32});
    filler->Count = MakeText(e, c, "Count", "");
    filler->Count->fontSize = theme::kCaption;
    filler->Count->color = theme::ToColor(theme::kReward);
    Place(filler->Count->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -48}, {-100, 24});
    return card;
  };
}

// A card of the collectible list: the picture (the gathered or the not-yet-gathered one, each
// on an object of its own, in the same place), the collectible's name and its state in words.
platform::Template CollectibleCard(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = ListCard(e, parent, "CollectibleCard");
    Transform* c = &card->transform();
    auto* filler = card->AddComponent<app::CollectiblePrefeb>();
    filler->_DarkImage = MakeImage(e, c, "DarkImage");
    CardPicture(filler->_DarkImage.Get(), 12, 64);
    filler->_LightImage = MakeImage(e, c, "LightImage");
    CardPicture(filler->_LightImage.Get(), 12, 64);
    filler->Header = MakeText(e, c, "Header", "");
    filler->Header->fontSize = theme::kLabel;
    Place(filler->Header->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -12}, {-100, 32});
    filler->State = MakeText(e, c, "State", "");
    filler->State->fontSize = theme::kCaption;
    filler->State->color = theme::ToColor(theme::kReward);
    Place(filler->State->gameObject(), {0, 1}, {1, 1}, {0, 1}, {88, -48}, {-100, 24});
    return card;
  };
}

// What both screens hold: the two figures, the bar (empty until an answer fills it), the
// card list and the way back to the map.
template <class Controller>
Controller* ProgressScreen(Engine& e, Transform* screens, const char* name, const char* title, const char* closeEvent,
                           const char* figureCaption, const char* emptyText) {
  GameObject* screen = MakeNode(e, screens, name);
  screen->SetActive(false);
  PlaceFill(*screen);
  Transform* s = &screen->transform();
  auto* controller = screen->AddComponent<Controller>();
  // Back and the title; "3 of 12" over a bar filled in the reward colour; the cards below.
  platform::ui::Text* heading = MakeText(e, s, "Title", title);
  heading->fontSize = theme::kHeading;
  PlaceFromTop(heading, 136, theme::kEdgeClear, 380, theme::kTouch);
  controller->_UsedValue = MakeText(e, s, "UsedValue", "");
  controller->_UsedValue->fontSize = theme::kHeading;
  PlaceFromTop(controller->_UsedValue.Get(), theme::kMargin, 96, 40, 32);
  platform::ui::Text* of = MakeText(e, s, "Of", "of");
  of->color = theme::ToColor(theme::kMuted);
  PlaceFromTop(of, theme::kMargin + 44, 96, 28, 32);
  controller->_TotalValue = MakeText(e, s, "TotalValue", "");
  controller->_TotalValue->fontSize = theme::kHeading;
  PlaceFromTop(controller->_TotalValue.Get(), theme::kMargin + 72, 96, 56, 32);
  platform::ui::Text* caption = MakeText(e, s, "FiguresCaption", figureCaption);
  caption->fontSize = theme::kCaption;
  caption->color = theme::ToColor(theme::kMuted);
  PlaceFromTop(caption, theme::kMargin + 136, 104, 356, 24);
  platform::ui::Image* track = MakeImage(e, s, "ProgressTrack");
  track->color = theme::ToColor(theme::kSurfaceRaised);
  PlaceRow(track, 144, 12);
  platform::ui::Image* bar = MakeImage(e, s, "ProgressBar");
  bar->color = theme::ToColor(theme::kReward);
  bar->SetFillAmount(0);
  PlaceRow(bar, 144, 12);
  controller->progressimage = bar;
  // The cards scroll. The controller empties ParentObject, which must hold nothing but cards:
  // the list's scrollbar sits beside it.
  GameObject* cards = MakeNode(e, s, "Cards");
  PlaceFill(*cards, theme::kMargin, theme::kEdgeClear, theme::kMargin, 180);
  auto* scroll = cards->AddComponent<platform::ui::ScrollRect>();
  scroll->verticalScrollbar = MakeNode(e, s, "CardsScrollbar")->AddComponent<platform::ui::Scrollbar>();
  controller->ParentObject = cards;
  const EmptyState empty = MakeEmptyState(e, s, "Go to the map");
  PlaceRow(*empty.root, 180, 104);
  empty.message->text = emptyText;
  empty.action->onClick.AddListener([closeEvent] { Navigation::Send(closeEvent); });
  controller->_emptyState = empty.root;
  platform::ui::Button* back = MakeSecondaryButton(e, s, "BackButton", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  back->onClick.AddListener([closeEvent] { Navigation::Send(closeEvent); });
  return controller;
}
}  // namespace

ProgressScreens BuildProgressScreens(Engine& e, Transform* screens, GameObject* map) {
  ProgressScreens out;
  auto* category = ProgressScreen<app::CategoryProgress>(e, screens, names::screen::kCategoryProgress, "Categories",
                                                         names::event::kCloseCategoryProgress, "categories visited",
                                                         "No categories to show yet. Check in at a place to start.");
  category->CategoryPrefeb = CategoryCard(e);
  out.category = &category->gameObject();
  auto* collectible = ProgressScreen<app::CollectiblesProgress>(
      e, screens, names::screen::kCollectibleProgress, "Collectibles", names::event::kCloseCollectibleProgress,
      "collectibles found", "No collectibles to show yet. Open the camera view to find them near you.");
  collectible->CollectiblePRefeb = CollectibleCard(e);
  out.collectible = &collectible->gameObject();

  // The drawer's buttons show a screen and reload it: its cards are rebuilt each time it opens.
  Transform* drawerParent = &map->transform();
  if (Transform* drawer = map->transform().Find(names::object::kBottomDrawer)) drawerParent = drawer;
  OnClick(MakeButton(e, drawerParent, "CategoryProgressButton", "Categories"), category, [](app::CategoryProgress& x) {
    Navigation::Send(names::event::kOpenCategoryProgress);
    x.CheckCategory();
  });
  OnClick(MakeButton(e, drawerParent, "CollectibleProgressButton", "Collectibles"), collectible,
          [](app::CollectiblesProgress& x) {
            Navigation::Send(names::event::kOpenCollectibleProgress);
            x.CheckCollectible();
          });
  return out;
}

}  // namespace scene
