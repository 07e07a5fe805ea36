#include "platform/render/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/nav/Popup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {

// The first two levels under the root are the canvas's sections and its screens; groups
// nested deeper (a panel inside a screen) indent what they hold.
constexpr int kGroupDepth = 3;
constexpr int kFieldMinHeight = 44;
constexpr int kToggleHeight = 40;
constexpr int kPlainImageHeight = 40;

template <class T>
T* Enabled(const GameObject& o) {
  T* c = o.GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

// The first live Text directly under `o`, the label a button or toggle carries.
ui::Text* ChildLabel(const GameObject& o) {
  for (Transform* child : o.transform().children()) {
    GameObject& g = child->gameObject();
    if (!g.IsAlive()) continue;
    if (ui::Text* t = g.GetComponent<ui::Text>()) return t;
  }
  return nullptr;
}

GameObject* OwnerOf(Component* c) { return c ? &c->gameObject() : nullptr; }

}  // namespace

int UiLayout::FontPixels(int fontSize) {
  const int px = static_cast<int>(std::lround(fontSize * 1.5));
  return std::clamp(px, 10, 72);
}

void UiLayout::Clear() {
  rows_.clear();
  popups_.clear();
  shownPopups_.clear();
  cursor_ = 0;
}

void UiLayout::Build(GameObject& root, int width, int height, const GameObject* background) {
  Clear();
  background_ = background;
  if (!root.IsAlive() || !root.activeInHierarchy()) return;
  cursor_ = kMargin;
  Flow(root, kMargin, width - kMargin, 0, &shownPopups_);

  // Shown popups, in scene order: each a panel centred over everything before it. Laying one
  // out appends the popups shown inside it, so the loop indexes a list that grows under it.
  for (std::size_t i = 0; i < shownPopups_.size(); ++i) {  // NOLINT(modernize-loop-convert)
    auto* popup = shownPopups_[i]->GetComponent<nav::Popup>();
    GameObject* content = popup ? popup->content.Get() : nullptr;
    if (!content || !content->activeInHierarchy()) continue;
    PopupPanel panel;
    panel.firstRow = rows_.size();
    const int left = kPopupInset;
    const int right = width - kPopupInset;
    cursor_ = kPopupPadding;
    Children(*content, left + kPopupPadding, right - kPopupPadding, kGroupDepth - 1, nullptr, &shownPopups_);
    panel.endRow = rows_.size();
    const int inner = panel.endRow > panel.firstRow ? cursor_ - kGap : cursor_;
    const int panelHeight = inner + kPopupPadding;
    const int top = std::max(kMargin, (height - panelHeight) / 2);
    for (std::size_t r = panel.firstRow; r < panel.endRow; ++r) rows_[r].box.y += top;
    panel.box = {left, top, right - left, panelHeight};
    popups_.push_back(panel);
  }
}

void UiLayout::AddRow(RowKind kind, GameObject& object, Component* component, ui::Text* label, int left, int right,
                      int height) {
  UiRow row;
  row.kind = kind;
  row.object = &object;
  row.component = component;
  row.label = label;
  row.box = {left, cursor_, std::max(0, right - left), height};
  rows_.push_back(std::move(row));
  cursor_ += height + kGap;
}

void UiLayout::Flow(GameObject& o, int left, int right, int depth, std::vector<GameObject*>* popupsFound) {
  if (!o.IsAlive() || !o.activeSelf() || &o == background_) return;
  if (auto* popup = o.GetComponent<nav::Popup>()) {
    // A popup is drawn over the screens when shown, and not at all otherwise.
    if (popup->IsShown() && popupsFound) popupsFound->push_back(&o);
    return;
  }

  const GameObject* consumed = nullptr;  // the child a row draws itself (label, placeholder)
  bool tookRow = true;
  if (auto* button = Enabled<ui::Button>(o)) {
    ui::Text* label = ChildLabel(o);
    consumed = OwnerOf(label);
    AddRow(RowKind::Button, o, button, label, left, right,
           std::max(kFieldMinHeight, LineHeight(label ? label->fontSize : 14) + 8));
  } else if (auto* field = Enabled<ui::InputField>(o)) {
    ui::Text* ph = field->placeholder.Get();
    consumed = OwnerOf(ph);
    AddRow(RowKind::Field, o, field, ph, left, right,
           std::max(kFieldMinHeight, LineHeight(ph ? ph->fontSize : 14) + 8));
  } else if (auto* dropdown = Enabled<ui::Dropdown>(o)) {
    ui::Text* caption = dropdown->captionText.Get();
    consumed = OwnerOf(caption);
    AddRow(RowKind::Dropdown, o, dropdown, caption, left, right,
           std::max(kFieldMinHeight, LineHeight(caption ? caption->fontSize : 14) + 8));
  } else if (auto* toggle = Enabled<ui::Toggle>(o)) {
    ui::Text* label = ChildLabel(o);
    consumed = OwnerOf(label);
    AddRow(RowKind::Toggle, o, toggle, label, left, right, kToggleHeight);
  } else if (auto* image = Enabled<ui::Image>(o)) {
    AddRow(RowKind::Image, o, image, nullptr, left, right, image->sprite ? kImageRowHeight : kPlainImageHeight);
  } else if (auto* text = Enabled<ui::Text>(o); text && !text->text.empty()) {
    AddRow(RowKind::Label, o, text, nullptr, left, right, LineHeight(text->fontSize));
  } else {
    tookRow = false;
  }

  const int childLeft = tookRow || depth >= kGroupDepth ? std::min(left + kIndent, right) : left;
  Children(o, childLeft, right, depth, consumed, popupsFound);
}

void UiLayout::Children(GameObject& o, int left, int right, int depth, const GameObject* skip,
                        std::vector<GameObject*>* popupsFound) {
  for (Transform* child : o.transform().children()) {
    if (&child->gameObject() == skip) continue;
    Flow(child->gameObject(), left, right, depth + 1, popupsFound);
  }
}

const UiRow* UiLayout::RowAt(int x, int y) const {
  std::size_t first = 0;
  if (!popups_.empty()) first = popups_.back().firstRow;
  for (std::size_t i = rows_.size(); i > first; --i) {
    const UiRow& row = rows_[i - 1];
    if (row.box.Contains(x, y) && row.object) return &row;
  }
  return nullptr;
}

bool UiLayout::IsInteractiveAt(int x, int y) const {
  if (!popups_.empty()) return true;
  const UiRow* row = RowAt(x, y);
  return row && row->kind != RowKind::Label && row->kind != RowKind::Image;
}

}  // namespace platform::render
