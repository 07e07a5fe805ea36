#include "scene/ProgressScreens.h"

#include "app/progress/CategoryPrefeb.h"
#include "app/progress/CategoryProgress.h"
#include "app/progress/CollectiblePrefeb.h"
#include "app/progress/CollectiblesProgress.h"
#include "platform/nav/Navigation.h"

namespace scene {

namespace {
using platform::nav::Navigation;

// A card of the category list: both pictures, the category's name and its check-ins.
platform::Template CategoryCard(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = MakeNode(e, parent, "CategoryCard");
    Transform* c = &card->transform();
    auto* filler = card->AddComponent<app::CategoryPrefeb>();
    filler->_DarkImage = MakeImage(e, c, "DarkImage");
    filler->_LightImage = MakeImage(e, c, "LightImage");
    filler->Header = MakeText(e, c, "Header", "");
    filler->Count = MakeText(e, c, "Count", "");
    return card;
  };
}

// A card of the collectible list: the two pictures, each on an object of its own.
platform::Template CollectibleCard(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* card = MakeNode(e, parent, "CollectibleCard");
    Transform* c = &card->transform();
    auto* filler = card->AddComponent<app::CollectiblePrefeb>();
    filler->_DarkImage = MakeImage(e, c, "DarkImage");
    filler->_LightImage = MakeImage(e, c, "LightImage");
    return card;
  };
}

// What both screens hold: the two figures, the bar (empty until an answer fills it), the
// card list and the way back to the map.
template <class Controller>
Controller* ProgressScreen(Engine& e, Transform* screens, const char* name, const char* closeEvent) {
  GameObject* screen = MakeNode(e, screens, name);
  screen->SetActive(false);
  Transform* s = &screen->transform();
  auto* controller = screen->AddComponent<Controller>();
  controller->_UsedValue = MakeText(e, s, "UsedValue", "");
  controller->_TotalValue = MakeText(e, s, "TotalValue", "");
  platform::ui::Image* bar = MakeImage(e, s, "ProgressBar");
  bar->SetFillAmount(0);
  controller->progressimage = bar;
  controller->ParentObject = MakeNode(e, s, "Cards");
  MakeButton(e, s, "BackButton", "Back")->onClick.AddListener([closeEvent] { Navigation::Send(closeEvent); });
  return controller;
}
}  // namespace

ProgressScreens BuildProgressScreens(Engine& e, Transform* screens, GameObject* map) {
  ProgressScreens out;
  auto* category = ProgressScreen<app::CategoryProgress>(e, screens, names::screen::kCategoryProgress,
                                                         names::event::kCloseCategoryProgress);
  category->CategoryPrefeb = CategoryCard(e);
  out.category = &category->gameObject();
  auto* collectible = ProgressScreen<app::CollectiblesProgress>(e, screens, names::screen::kCollectibleProgress,
                                                                names::event::kCloseCollectibleProgress);
  collectible->CollectiblePRefeb = CollectibleCard(e);
  out.collectible = &collectible->gameObject();

  // The drawer's buttons show a screen and reload it: its cards are rebuilt each time it opens.
  Transform* drawerParent = &map->transform();
  if (Transform* drawer = map->transform().Find("BottomDrawer")) drawerParent = drawer;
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
