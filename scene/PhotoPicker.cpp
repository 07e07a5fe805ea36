#include "scene/PhotoPicker.h"

#include "platform/gallery/PictureListPopup.h"
#include "platform/ui/ScrollRect.h"

namespace scene {

namespace {
namespace theme = platform::render::theme;
constexpr float kListHeight = 440;  // about eight rows; the rest scrolls
constexpr float kCancelWidth = 120;
constexpr int kMessageLines = 4;
}  // namespace

void BuildPhotoPicker(Engine& e, Transform* popups, app::GalaryManager& gallery,
                      const std::vector<GameObject*>& photoScreens) {
  for (GameObject* screen : photoScreens) gallery.dropTargets.emplace_back(screen);

  platform::nav::Popup* popup = MakeSpinnerPopup(e, popups, names::popup::kPhotoPicker);
  // On the popup's own object, which stays active while its panel is hidden.
  auto* chooser = popup->gameObject().AddComponent<platform::gallery::PictureListPopup>();
  chooser->popup = popup;
  Transform* panel = &popup->content.Get()->transform();

  platform::ui::Text* title = MakeText(e, panel, "Title", "Choose a photo");
  title->fontSize = theme::kHeading;
  for (int i = 0; i < kMessageLines; ++i) {
    platform::ui::Text* line = MakeText(e, panel, i == 0 ? "Message" : "Message" + std::to_string(i), "");
    line->fontSize = theme::kLabel;
    chooser->messageLines.emplace_back(line);
  }

  GameObject* list = MakeNode(e, panel, "List");
  PlaceInFlow(*list, kListHeight);
  auto* scroll = list->AddComponent<platform::ui::ScrollRect>();
  GameObject* content = MakeNode(e, &list->transform(), "Content");
  scroll->content = content->GetComponent<platform::ui::RectTransform>();
  scroll->verticalScrollbar = MakeNode(e, &list->transform(), "Scrollbar")->AddComponent<platform::ui::Scrollbar>();
  chooser->list = scroll;
  chooser->content = content;
  chooser->row = [&e](Transform* parent) { return &MakeSecondaryButton(e, parent, "Picture", "")->gameObject(); };

  // Cancel at the right under the list, as a message popup's action; closing the popup
  // without a choice cancels the pick.
  platform::ui::Button* cancel = MakeButton(e, panel, "CancelButton", "Cancel");
  Place(cancel->gameObject(), {1, 0}, {1, 1}, {1, 0.5f}, {}, {kCancelWidth, 0})->flowHeight = theme::kTouch;
  OnClick(cancel, popup, [](platform::nav::Popup& p) { p.Hide(); });
}

}  // namespace scene
