/*
 * Keeps a popup in step with the list the picker holds for its open pick. Update compares that
 * list with what is on screen each time it runs, and fills, shows or hides the popup accordingly.
 * A row's click only hands its path to the picker; the picker then drops its list, and the next
 * Update hides the popup.
 */
#include "platform/gallery/PictureListPopup.h"

#include "platform/engine/Engine.h"
#include "platform/gallery/Gallery.h"
#include "platform/ui/Button.h"

namespace platform::gallery {
namespace {
// Depth first: the object itself, then each child's whole subtree in order; null when none has a
// text.
ui::Text* FirstLabel(GameObject& o) {
  if (auto* t = o.GetComponent<ui::Text>()) return t;
  for (Transform* child : o.transform().children())
    if (ui::Text* t = FirstLabel(child->gameObject())) return t;
  return nullptr;
}
ui::Button* FirstButton(GameObject& o) {
  if (auto* b = o.GetComponent<ui::Button>()) return b;
  for (Transform* child : o.transform().children())
    if (ui::Button* b = FirstButton(child->gameObject())) return b;
  return nullptr;
}
}  // namespace

std::vector<std::string> PictureListPopup::ListMessage(const std::string& folder, std::size_t more) {
  std::vector<std::string> lines{"The pictures in " + folder + ":"};
  // Names kListLimit, so it is right only for lists cut at that limit, as DesktopChooser makes
  // them.
  if (more > 0) lines.push_back("The first " + std::to_string(ImagePicker::kListLimit) + " of them are listed.");
  return lines;
}

std::vector<std::string> PictureListPopup::EmptyMessage(const std::string& folder) {
  return {"No pictures in " + folder + ".", "Put a PNG or JPEG photo in that folder",
          "and try again, or drop a picture file", "on this window."};
}

void PictureListPopup::Update() {
  nav::Popup* p = popup.Get();
  if (!p) return;
  ImagePicker& picker = Gallery::Picker();
  const std::optional<ImagePicker::PictureList> open = picker.OpenList();
  // A new pick number refills the popup even if it is still showing the list of an earlier pick.
  if (open && (!shown_ || open->pick != shownPick_)) {
    shownPick_ = open->pick;
    Fill();
    shown_ = true;
    p->Show();
    // The closed-without-a-choice test below is left to a later Update, after Show has been
    // called.
    return;
  }
  if (!shown_) return;
  if (!open) {
    // Answered another way (a row, a dropped file) or no longer open.
    shown_ = false;
    p->Hide();
  } else if (!p->IsShown()) {
    // Closed without a choice.
    shown_ = false;
    picker.Cancel();
  }
}

void PictureListPopup::Fill() {
  // Rows are held weakly, so those already destroyed elsewhere are skipped.
  for (Weak<GameObject>& old : rows_)
    if (GameObject* o = old.Get()) Engine::Current().Destroy(o);
  rows_.clear();
  const std::optional<ImagePicker::PictureList> open = Gallery::Picker().OpenList();
  if (!open) return;
  const std::string folder = ShownFolder(open->folder);
  const bool empty = open->files.names.empty();
  const std::vector<std::string> lines = empty ? EmptyMessage(folder) : ListMessage(folder, open->files.more);
  // Goes over all labels, not all lines, so a shorter message clears what a longer one left
  // behind.
  for (std::size_t i = 0; i < messageLines.size(); ++i)
    if (ui::Text* line = messageLines[i].Get()) line->text = i < lines.size() ? lines[i] : std::string();
  if (ui::ScrollRect* l = list.Get()) {
    l->gameObject().SetActive(!empty);
    l->SetVerticalNormalizedPosition(1);
  }
  GameObject* parent = content.Get();
  // Without a parent or a row template the message is still set, but no rows are made.
  if (!parent || !row) return;
  for (const std::string& name : open->files.names) {
    GameObject* made = row(&parent->transform());
    if (!made) continue;
    rows_.emplace_back(made);
    if (ui::Text* label = FirstLabel(*made)) label->text = name;
    if (ui::Button* button = FirstButton(*made)) {
      // Path and pick number are captured by value because the list copy ends with Fill, while the
      // button can be clicked much later.
      button->onClick.AddListener([path = (open->folder / name).string(), pick = open->pick] {
        ImagePicker& picker = Gallery::Picker();
        // Only the pick the list was made for takes it.
        if (auto request = picker.OpenRequest(); request && request->pick == pick) picker.SetNextPick(path);
      });
    }
  }
}

}  // namespace platform::gallery
