/*
 * Switches a popup's content panel on and off, keeps its label texts and looks popups up by name.
 * Labels are stored apart from the text objects and copied into them both when set and when shown,
 * and listeners hear of a showing only after the panel is active.
 */
#include "platform/nav/Popup.h"

#include "platform/engine/Engine.h"

namespace platform::nav {

void Popup::Awake() {
  if (popupName.empty()) popupName = gameObject().name();
  // Takes over the state the scene gave the panel, so IsShown is right before the first Show or
  // Hide.
  if (GameObject* c = content.Get()) shown_ = c->activeSelf();
}

void Popup::SetLabels(std::vector<std::string> labels) {
  labels_ = std::move(labels);
  Apply();
}

void Popup::Apply() {
  for (std::size_t i = 0; i < labelTargets.size() && i < labels_.size(); ++i)
    if (ui::Text* t = labelTargets[i].Get()) t->text = labels_[i];
}

void Popup::Show() {
  Apply();
  shown_ = true;
  ++showCount_;
  if (GameObject* c = content.Get()) c->SetActive(true);
  onShown.Invoke();
}

void Popup::Hide() {
  shown_ = false;
  if (GameObject* c = content.Get()) c->SetActive(false);
}

Popup* Popup::Find(Weak<Popup>& slot, const std::string& name) {
  if (!slot) slot = Find(name);
  return slot.Get();
}

Popup* Popup::Find(const std::string& name) {
  if (!Engine::HasCurrent()) return nullptr;
  for (Popup* p : Engine::Current().FindAllObjectsOfType<Popup>()) {
    // A popup whose Awake has not run yet may have no name set; this falls back on the same object
    // name Awake would give it.
    const std::string& n = p->popupName.empty() ? p->gameObject().name() : p->popupName;
    if (n == name) return p;
  }
  return nullptr;
}

}  // namespace platform::nav
