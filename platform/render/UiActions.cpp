/*
 * Turns clicks, typed text and keys into actions on the elements of a finished layout. The
 * searches for focus, default and cancel targets look only at the rows of the last popup in the
 * layout, or at all rows when there is none. FocusOrder filters and sorts those rows, and Tab
 * movement, the default button and the popup's button count build on it, while cancelling walks
 * the rows in layout order. The editing functions copy a field's text, change the copy, then write
 * back text and caret in that order. Nothing is kept between calls.
 */
#include "platform/render/UiActions.h"

#include <algorithm>
#include <string>

#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {
// Boxes whose tops differ by less than this, in canvas units, read as one line.
constexpr float kLineSlack = 12;

// The rows in front: the topmost popup's while one is shown, else the screen's.
std::pair<std::size_t, std::size_t> FrontRows(const UiLayout& layout) {
  const auto& popups = layout.popups();
  // The range is half-open, and callers also bound its end by the row count before indexing.
  if (!popups.empty()) return {popups.back().firstRow, popups.back().endRow};
  return {0, layout.rows().size()};
}

// The casts rely on a row's kind matching its component's real type. A field needs only to be
// active and enabled, while the other controls must be interactable too.
bool TakesFocus(const UiRow& row) {
  const Component* c = row.component.Get();
  if (!c || !c->IsActiveAndEnabled()) return false;
  switch (row.kind) {
    case RowKind::Field:
      return true;
    case RowKind::Button:
      return static_cast<const ui::Button*>(c)->interactable;
    case RowKind::Toggle:
      return static_cast<const ui::Toggle*>(c)->interactable;
    case RowKind::Dropdown:
      return static_cast<const ui::Dropdown*>(c)->interactable;
    case RowKind::Label:
    case RowKind::Image:
      return false;
  }
  return false;
}

// How far up from `near` (listed with its parents, nearest first) `c`'s branch joins it.
std::size_t Distance(const std::vector<const Transform*>& around, const Component& c) {
  // The size of the list stands for "no common ancestor yet" and is also the answer for an
  // unrelated branch. With the list field, panel, screen, a button in the panel gives 1, one
  // directly under the screen 2, and one elsewhere 3.
  std::size_t distance = around.size();
  for (const Transform* t = &c.gameObject().transform(); t && distance == around.size(); t = t->parent())
    distance = static_cast<std::size_t>(std::find(around.begin(), around.end(), t) - around.begin());
  return distance;
}

// A null `near` gives an empty list, which makes every Distance 0, so the callers' tie rules alone
// decide.
std::vector<const Transform*> Around(const Component* near) {
  std::vector<const Transform*> around;
  for (const Transform* t = near ? &near->gameObject().transform() : nullptr; t; t = t->parent()) around.push_back(t);
  return around;
}
}  // namespace

ui::InputField* ClickRow(const UiRow& row) {
  Component* c = row.component.Get();
  // The component may be gone or switched off although its row is still in the layout; such a
  // click does nothing.
  if (!c || !c->IsActiveAndEnabled()) return nullptr;
  switch (row.kind) {
    case RowKind::Button:
      static_cast<ui::Button*>(c)->Press();
      return nullptr;
    case RowKind::Toggle: {
      auto* toggle = static_cast<ui::Toggle*>(c);
      // A toggle that is not interactable keeps its state, yet the click still answers null and so
      // ends the typing.
      if (toggle->interactable) toggle->SetIsOn(!toggle->isOn());
      return nullptr;
    }
    case RowKind::Field:
      return static_cast<ui::InputField*>(c);
    case RowKind::Dropdown:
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
      // A minus passes only as the very first byte of the result and only if the text has none.
      // Typing "-3" at the start of "12" gives "-312"; in "5-" the minus is dropped because `kept`
      // already holds the 5.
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
  // Set after the text, because the offset counts bytes of the new text.
  field.SetCaret(at);
}

void Backspace(ui::InputField& field) {
  std::string text = field.text();
  const std::size_t end = field.caret();
  if (end == 0) return;
  // Steps back over continuation bytes to the lead byte: in "aé" with the caret at 3, start goes
  // from 2 to 1 and both bytes of "é" are erased.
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
  // The mirror of Backspace: the end moves past continuation bytes, and the caret stays where it
  // was.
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
      // One byte on, then past continuation bytes, so the caret lands on the next character's
      // first byte or the text's end.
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

std::vector<std::size_t> ReadingOrder(const std::vector<PixelRect>& boxes, int lineSlack) {
  std::vector<std::size_t> byTop(boxes.size());
  for (std::size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
  // Sorting by top first and cutting into lines afterwards keeps each comparison consistent; a
  // comparator with the slack built in would not be transitive, which std::stable_sort requires.
  std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) { return boxes[a].y < boxes[b].y; });
  std::vector<std::size_t> order;
  order.reserve(boxes.size());
  for (std::size_t start = 0; start < byTop.size();) {
    // The slack is measured from the line's first box, not the previous one, so a staircase cannot
    // grow into one line: with tops 0, 10, 20 and slack 12, the third box starts a new line.
    std::size_t end = start + 1;
    while (end < byTop.size() && boxes[byTop[end]].y - boxes[byTop[start]].y <= lineSlack) ++end;
    std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(start),
                     byTop.begin() + static_cast<std::ptrdiff_t>(end),
                     [&](std::size_t a, std::size_t b) { return boxes[a].x < boxes[b].x; });
    order.insert(order.end(), byTop.begin() + static_cast<std::ptrdiff_t>(start),
                 byTop.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
  }
  return order;
}

namespace {

// A control under an opaque card drawn after it (the forgot-password card over the login
// form) can be neither seen nor clicked, so the keyboard passes it by as well.
bool UnderACard(const UiLayout& layout, std::size_t row, std::size_t end) {
  // Only the centre of the control is tested, so a card covering just its edge does not hide it.
  const PixelRect& box = layout.rows()[row].box;
  const int x = box.x + box.width / 2;
  const int y = box.y + box.height / 2;
  for (std::size_t i = row + 1; i < end; ++i) {
    const UiRow& over = layout.rows()[i];
    if (over.kind != RowKind::Image || !over.placed) continue;
    const auto* card = static_cast<const ui::Image*>(over.component.Get());
    // Only a plain, fully opaque colour counts as cover; an image with a sprite or an alpha below
    // 1 does not.
    if (!card || !card->IsActiveAndEnabled() || card->sprite || card->color.a < 1) continue;
    if (over.box.Contains(x, y) && over.clip.Contains(x, y)) return true;
  }
  return false;
}

}  // namespace

std::vector<const UiRow*> FocusOrder(const UiLayout& layout) {
  std::vector<const UiRow*> candidates;
  const auto [first, end] = FrontRows(layout);
  const std::size_t last = std::min(end, layout.rows().size());
  // The answer holds pointers into the layout's rows, so it must not be kept once those rows
  // change.
  for (std::size_t i = first; i < last; ++i)
    if (TakesFocus(layout.rows()[i]) && !UnderACard(layout, i, last)) candidates.push_back(&layout.rows()[i]);
  // A list scrolled on shifts its rows off the viewport; they still read in their place.
  std::vector<PixelRect> boxes;
  boxes.reserve(candidates.size());
  for (const UiRow* row : candidates) boxes.push_back(row->box);
  std::vector<const UiRow*> order;
  order.reserve(candidates.size());
  // The slack is in canvas units and the boxes in pixels, hence the scaling.
  for (std::size_t i : ReadingOrder(boxes, layout.Scaled(kLineSlack))) order.push_back(candidates[i]);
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
  // Going back adds n - 1 instead of subtracting 1, so the remainder never turns negative: from 0
  // of 4 it gives 3.
  return order[static_cast<std::size_t>((i + (backwards ? n - 1 : 1)) % n)];
}

ui::Button* DefaultButton(const UiLayout& layout, const Component* near) {
  const std::vector<const Transform*> around = Around(near);  // `near` and its parents, nearest first
  ui::Button* best = nullptr;
  std::size_t bestDistance = 0;
  for (const UiRow* row : FocusOrder(layout)) {
    if (row->kind != RowKind::Button) continue;
    auto* button = static_cast<ui::Button*>(row->component.Get());
    if (!button->isDefault) continue;
    const std::size_t distance = Distance(around, *button);
    // The strict comparison leaves ties with the button that comes first in reading order.
    if (!best || distance < bestDistance) best = button, bestDistance = distance;
  }
  return best;
}

namespace {
// The cancel button or cancelling field in front closest to `near` (the last of equals).
Component* CancelTarget(const UiLayout& layout, const Component* near, bool fieldsToo) {
  const std::vector<const Transform*> around = Around(near);
  Component* best = nullptr;
  std::size_t bestDistance = 0;
  const auto [first, end] = FrontRows(layout);
  for (std::size_t i = first; i < end && i < layout.rows().size(); ++i) {
    const UiRow& row = layout.rows()[i];
    if (!TakesFocus(row)) continue;
    Component* c = row.component.Get();
    const bool cancels = (row.kind == RowKind::Button && static_cast<ui::Button*>(c)->isCancel) ||
                         (fieldsToo && row.kind == RowKind::Field && static_cast<ui::InputField*>(c)->escapeCancels);
    if (!cancels) continue;
    const std::size_t distance = Distance(around, *c);
    // Here ties go to the later row, unlike in DefaultButton; without `near` all distances are 0
    // and the last match wins.
    if (!best || distance <= bestDistance) best = c, bestDistance = distance;
  }
  return best;
}
}  // namespace

ui::Button* CancelButton(const UiLayout& layout, const Component* near) {
  // With fields left out, only a button or null can come back, which the cast depends on.
  return static_cast<ui::Button*>(CancelTarget(layout, near, false));
}

bool Cancel(const UiLayout& layout, const Component* near) {
  Component* target = CancelTarget(layout, near, true);
  // A null target fails both casts and ends in false.
  if (auto* button = dynamic_cast<ui::Button*>(target)) return button->Press();
  if (auto* field = dynamic_cast<ui::InputField*>(target)) {
    field->onCancel.Invoke();
    return true;
  }
  return false;
}

bool DismissTopPopup(const UiLayout& layout, bool onlyWithoutChoice) {
  nav::Popup* popup = TopPopup(layout);
  if (!popup) return false;
  // A shown popup confines this search and the count below to its own rows. The cancel button goes
  // first, so its press takes the place of a bare Hide.
  if (ui::Button* cancel = CancelButton(layout)) return cancel->Press();
  if (onlyWithoutChoice) {
    int buttons = 0;
    // Only buttons that can take focus count: a popup with a single OK is hidden, while one with
    // Yes and No, neither a cancel, stays.
    for (const UiRow* row : FocusOrder(layout)) buttons += row->kind == RowKind::Button ? 1 : 0;
    if (buttons > 1) return false;  // it waits for an answer
  }
  popup->Hide();
  return true;
}

nav::Popup* TopPopup(const UiLayout& layout) {
  const auto& popups = layout.popups();
  if (popups.empty()) return nullptr;
  // The panel keeps no link to its popup: it is found above the panel's rows.
  for (std::size_t i = popups.back().firstRow; i < popups.back().endRow && i < layout.rows().size(); ++i) {
    // Rows whose object is gone are skipped, and the first shown popup met going up from a row is
    // the answer. A popup without rows is therefore not found.
    GameObject* object = layout.rows()[i].object.Get();
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
      if (auto* popup = t->gameObject().GetComponent<nav::Popup>(); popup && popup->IsShown()) return popup;
  }
  return nullptr;
}

}  // namespace platform::render
