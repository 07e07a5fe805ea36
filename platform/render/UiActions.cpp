/*
 * Turns a click or a key into a change on the element behind a laid-out row, and works out where
 * keyboard focus goes. ClickRow acts on a row and hands back a field for the caller to focus; the
 * editing functions change a field through its text and its caret, a byte offset. The focus
 * functions read the rows that UiLayout built, limited to the front popup's when there is one, and
 * keep no state of their own.
 */
#include "platform/render/UiActions.h"

#include <algorithm>
#include <string>

#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {
// The rows in front: the topmost popup's while one is shown, else the screen's.
std::pair<std::size_t, std::size_t> FrontRows(const UiLayout& layout) {
  // A spinner popup has an empty range, so nothing behind it can take focus.
  const auto& popups = layout.popups();
  if (!popups.empty()) return {popups.back().firstRow, popups.back().endRow};
  return {0, layout.rows().size()};
}

// The row holds weak references, so an element destroyed since the layout gives null here and is
// passed over.
bool TakesFocus(const UiRow& row) {
  const Component* c = row.component.Get();
  if (!c || !c->IsActiveAndEnabled()) return false;
  if (row.kind == RowKind::Field) return true;
  return row.kind == RowKind::Button && static_cast<const ui::Button*>(c)->interactable;
}
}  // namespace

ui::InputField* ClickRow(const UiRow& row) {
  Component* c = row.component.Get();
  if (!c || !c->IsActiveAndEnabled()) return nullptr;
  // The casts rely on UiLayout::Flow pairing each kind with a component of that type.
  switch (row.kind) {
    case RowKind::Button:
      static_cast<ui::Button*>(c)->Press();
      return nullptr;
    case RowKind::Toggle: {
      auto* toggle = static_cast<ui::Toggle*>(c);
      if (toggle->interactable) toggle->SetIsOn(!toggle->isOn());
      return nullptr;
    }
    case RowKind::Dropdown: {
      auto* dropdown = static_cast<ui::Dropdown*>(c);
      const int n = static_cast<int>(dropdown->options.size());
      // Wraps to the first option: with 3 options and value 2, (2 + 1) % 3 is 0. Checking n > 0
      // first avoids a modulo by zero.
      if (dropdown->interactable && n > 0) dropdown->SetValue((dropdown->value() + 1) % n);
      return nullptr;
    }
    case RowKind::Field:
      return static_cast<ui::InputField*>(c);
    case RowKind::Label:
    case RowKind::Image:
      return nullptr;
  }
  return nullptr;
}

void InsertText(ui::InputField& field, std::string_view typed) {
  std::string text = field.text();
  std::size_t at = field.caret();
  std::string kept;
  if (field.contentType == ui::InputField::ContentType::Integer) {
    for (char ch : typed) {
      // A minus passes only as the first byte of the text, and only if there is none yet. Typing
      // "-5" at the start of "12" gives "-512" with the caret at 2.
      const bool minusFits = ch == '-' && at + kept.size() == 0 && text.find('-') == std::string::npos;
      if ((ch >= '0' && ch <= '9') || minusFits) kept += ch;
    }
  } else {
    for (char ch : typed)
      if (ch != '\n' && ch != '\r') kept += ch;  // one line only
  }
  text.insert(at, kept);
  at += kept.size();
  field.SetText(std::move(text));
  // The caret offset counts into the new text, so it is set after SetText.
  field.SetCaret(at);
}

void Backspace(ui::InputField& field) {
  std::string text = field.text();
  const std::size_t end = field.caret();
  if (end == 0) return;
  // Steps back over continuation bytes to the lead byte. For a two-byte character ending at caret
  // 2, start goes from 1 to 0 and both bytes are erased.
  std::size_t start = end - 1;
  while (start > 0 && ui::InputField::IsContinuation(text[start])) --start;
  text.erase(start, end - start);
  field.SetText(std::move(text));
  field.SetCaret(start);
}

void DeleteForward(ui::InputField& field) {
  std::string text = field.text();
  const std::size_t start = field.caret();
  if (start >= text.size()) return;
  std::size_t end = start + 1;
  while (end < text.size() && ui::InputField::IsContinuation(text[end])) ++end;
  text.erase(start, end - start);
  field.SetText(std::move(text));
  field.SetCaret(start);
}

void MoveCaret(ui::InputField& field, CaretMove move) {
  const std::string& text = field.text();
  std::size_t at = field.caret();
  switch (move) {
    case CaretMove::Back:
      if (at > 0) --at;
      field.SetCaret(at);  // snaps back to the character's first byte
      return;
    case CaretMove::Forward:
      // Moves at least one byte, then past the rest of the sequence, so the caret lands on a
      // character boundary.
      if (at < text.size()) ++at;
      while (at < text.size() && ui::InputField::IsContinuation(text[at])) ++at;
      field.SetCaret(at);
      return;
    case CaretMove::Start:
      field.SetCaret(0);
      return;
    case CaretMove::End:
      field.SetCaret(text.size());
      return;
  }
}

// The pointers lead into the layout's own rows and are invalid after its next Build or Clear.
std::vector<const UiRow*> FocusOrder(const UiLayout& layout) {
  std::vector<const UiRow*> order;
  const auto [first, end] = FrontRows(layout);
  for (std::size_t i = first; i < end && i < layout.rows().size(); ++i)
    if (TakesFocus(layout.rows()[i])) order.push_back(&layout.rows()[i]);
  return order;
}

const UiRow* NextInFocusOrder(const UiLayout& layout, const Component* current, bool backwards) {
  const std::vector<const UiRow*> order = FocusOrder(layout);
  if (order.empty()) return nullptr;
  const auto at = std::find_if(order.begin(), order.end(),
                               [current](const UiRow* row) { return current && row->component.Get() == current; });
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  if (at == order.end()) return backwards ? order.back() : order.front();
  const std::ptrdiff_t i = at - order.begin();
  // Adding n - 1 steps back without going negative: from index 0 of 3, (0 + 2) % 3 is 2, the last.
  return order[static_cast<std::size_t>((i + (backwards ? n - 1 : 1)) % n)];
}

// Distance is the index in `around` of the first ancestor the button shares with `near`. For a
// field in a panel in a screen, a button in that panel scores 1 and one directly in the screen
// scores 2.
ui::Button* DefaultButton(const UiLayout& layout, const Component* near) {
  std::vector<const Transform*> around;  // `near` and its parents, nearest first
  for (const Transform* t = near ? &near->gameObject().transform() : nullptr; t; t = t->parent()) around.push_back(t);
  ui::Button* best = nullptr;
  std::size_t bestDistance = 0;
  for (const UiRow* row : FocusOrder(layout)) {
    if (row->kind != RowKind::Button) continue;
    auto* button = static_cast<ui::Button*>(row->component.Get());
    if (!button->isDefault) continue;
    // How far up from `near` the button's branch joins it.
    std::size_t distance = around.size();
    for (const Transform* t = &button->gameObject().transform(); t && distance == around.size(); t = t->parent())
      distance = static_cast<std::size_t>(std::find(around.begin(), around.end(), t) - around.begin());
    // The strict comparison keeps the earlier button on a tie. Without `near` each distance is 0,
    // so the first default button wins.
    if (!best || distance < bestDistance) best = button, bestDistance = distance;
  }
  return best;
}

nav::Popup* TopPopup(const UiLayout& layout) {
  const auto& popups = layout.popups();
  if (popups.empty()) return nullptr;
  // The panel keeps no link to its popup: it is found above the panel's rows.
  for (std::size_t i = popups.back().firstRow; i < popups.back().endRow && i < layout.rows().size(); ++i) {
    // Climbing from the row finds the nearest shown popup, so one nested in another is found
    // before its outer one.
    GameObject* object = layout.rows()[i].object.Get();
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
      if (auto* popup = t->gameObject().GetComponent<nav::Popup>(); popup && popup->IsShown()) return popup;
  }
  return nullptr;
}

}  // namespace platform::render
