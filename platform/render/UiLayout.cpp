#include "platform/render/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/nav/Popup.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Theme.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {

// The first two levels under the root are the canvas's sections and its screens; groups
// nested deeper (a panel inside a screen) indent what they hold.
constexpr int kGroupDepth = 3;
constexpr int kFieldMinHeight = static_cast<int>(theme::kTouch);
constexpr int kToggleHeight = 40;
constexpr int kPlainImageHeight = 40;

// A disabled component counts as absent, so Flow goes on to try the object's other components.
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

PixelRect Intersect(PixelRect a, PixelRect b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that don't meet would give a negative size: spans 0-10 and 15-20 give x0 = 15 and
  // x1 = 10, clamped to width 0.
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

int UiLayout::FontPixels(int fontSize) { return std::clamp(fontSize, 8, 96); }

int UiLayout::LineHeight(int fontSize) { return TextLayout::LineHeight(FontPixels(fontSize)); }

int UiLayout::TextPixels(int fontSize) const { return std::max(1, Scaled(static_cast<float>(FontPixels(fontSize)))); }

int UiLayout::Scaled(float units) const { return static_cast<int>(std::lround(units * scale_)); }

PixelRect UiLayout::ToPixels(Rect units) const {
  const double x0 = canvas_.x + units.x * scale_;
  const double x1 = canvas_.x + (units.x + units.width) * scale_;
  const double y0 = canvas_.y + (canvasHeight_ - units.y - units.height) * scale_;
  const double y1 = canvas_.y + (canvasHeight_ - units.y) * scale_;
  const int left = static_cast<int>(std::lround(x0));
  const int top = static_cast<int>(std::lround(y0));
  return {left, top, std::max(0, static_cast<int>(std::lround(x1)) - left),
          std::max(0, static_cast<int>(std::lround(y1)) - top)};
}

Rect UiLayout::ToUnits(PixelRect pixels) const {
  if (scale_ <= 0) return {};
  const float height = static_cast<float>(pixels.height) / scale_;
  return {static_cast<float>(pixels.x - canvas_.x) / scale_,
          canvasHeight_ - static_cast<float>(pixels.y - canvas_.y) / scale_ - height,
          static_cast<float>(pixels.width) / scale_, height};
}

UiLayout::UiLayout() : canvasHeight_(theme::kCanvasMinHeight) {}

float UiLayout::CanvasHeightFor(int safeWidth, int safeHeight) {
  if (safeWidth <= 0 || safeHeight <= 0) return theme::kCanvasMinHeight;
  const float tall = theme::kCanvasWidth * static_cast<float>(safeHeight) / static_cast<float>(safeWidth);
  return std::max(theme::kCanvasMinHeight, tall);
}

void UiLayout::Clear() {
  rows_.clear();
  popups_.clear();
  scrollViews_.clear();
  shownPopups_.clear();
  cursor_ = 0;
}

void UiLayout::Build(GameObject& root, int width, int height, const GameObject* background) {
  Clear();
  background_ = background;
  surface_ = {0, 0, std::max(0, width), std::max(0, height)};
  // Insets that leave no room (or are negative) are taken as far as the surface allows.
  const int left = std::clamp(insets_.left, 0, surface_.width);
  const int top = std::clamp(insets_.top, 0, surface_.height);
  safe_ = {left, top, std::max(0, surface_.width - left - std::max(0, insets_.right)),
           std::max(0, surface_.height - top - std::max(0, insets_.bottom))};
  canvasHeight_ = CanvasHeightFor(safe_.width, safe_.height);
  scale_ = std::max(0.0f, std::min(static_cast<float>(safe_.width) / theme::kCanvasWidth,
                                   static_cast<float>(safe_.height) / canvasHeight_));
  // Never past the safe area by a rounding pixel.
  const int cw = std::min(safe_.width, static_cast<int>(std::lround(theme::kCanvasWidth * scale_)));
  const int ch = std::min(safe_.height, static_cast<int>(std::lround(canvasHeight_ * scale_)));
  canvas_ = {safe_.x + (safe_.width - cw) / 2, safe_.y + (safe_.height - ch) / 2, cw, ch};
  if (!root.IsAlive() || !root.activeInHierarchy()) return;
  const Rect whole{0, 0, theme::kCanvasWidth, canvasHeight_};
  cursor_ = canvas_.y + Scaled(kMargin);
  Flow(root, {whole, canvas_.x + Scaled(kMargin), canvas_.x + canvas_.width - Scaled(kMargin)}, 0, &shownPopups_);

  // Shown popups, in scene order: each a card centred over everything before it. Laying one
  // out appends the popups shown inside it, so the loop indexes a list that grows under it.
  std::vector<PopupScroll> kept;
  for (std::size_t i = 0; i < shownPopups_.size(); ++i) {  // NOLINT(modernize-loop-convert)
    auto* popup = shownPopups_[i]->GetComponent<nav::Popup>();
    GameObject* content = popup ? popup->content.Get() : nullptr;
    if (!content || !content->activeInHierarchy()) continue;
    PopupPanel panel;
    panel.popup = shownPopups_[i];
    panel.firstRow = rows_.size();
    const float cardWidth = theme::kCanvasWidth * theme::kPopupWidthShare;
    const Rect card{(theme::kCanvasWidth - cardWidth) / 2, 0, cardWidth, canvasHeight_};
    const PixelRect px = ToPixels(card);
    const int padding = Scaled(theme::kPopupPadding);
    cursor_ = padding;
    Children(*content, {card, px.x + padding, px.x + px.width - padding}, kGroupDepth - 1, nullptr, &shownPopups_);
    panel.endRow = rows_.size();
    if (panel.endRow == panel.firstRow) {
      const int side = Scaled(theme::kSpinnerCard);
      panel.spinner = true;
      panel.box = {canvas_.x + (canvas_.width - side) / 2, canvas_.y + (canvas_.height - side) / 2, side, side};
    } else {
      PopupScroll& scroll = ScrollOf(*shownPopups_[i]);
      if (scroll.shows != popup->ShowCount()) scroll = {shownPopups_[i], popup->ShowCount(), 0};
      panel.scroll = scroll.offset;
      const int maxHeight = static_cast<int>(std::lround(static_cast<float>(canvas_.height) * kPopupMaxHeightShare));
      std::size_t bodyEnd = panel.endRow;
      const int panelHeight = FitPopup(panel, cursor_ - Scaled(kGap), maxHeight, bodyEnd);
      scroll.offset = panel.scroll;
      kept.push_back(scroll);
      const int top = std::max(canvas_.y + Scaled(kMargin), canvas_.y + (canvas_.height - panelHeight) / 2);
      panel.viewport.x = px.x;
      panel.viewport.width = px.width;
      panel.viewport.y += top;
      panel.box = {px.x, top, px.width, panelHeight};
      for (std::size_t r = panel.firstRow; r < panel.endRow; ++r) {
        UiRow& row = rows_[r];
        row.box.y += top;
        // A clip narrower than the surface (a scroll view's) was laid out with the rows.
        if (row.clip != surface_)
          row.clip = Intersect({row.clip.x, row.clip.y + top, row.clip.width, row.clip.height}, surface_);
        if (panel.maxScroll > 0 && r < bodyEnd) row.clip = Intersect(row.clip, panel.viewport);
      }
    }
    popups_.push_back(panel);
  }
  scrolls_ = std::move(kept);
}

UiLayout::PopupScroll& UiLayout::ScrollOf(GameObject& popup) {
  for (PopupScroll& s : scrolls_)
    if (s.popup.Get() == &popup) return s;
  scrolls_.push_back({&popup, -1, 0});
  return scrolls_.back();
}

int UiLayout::FitPopup(PopupPanel& panel, int contentBottom, int maxHeight, std::size_t& bodyEnd) {
  const int padding = Scaled(theme::kPopupPadding);
  const int gap = Scaled(kGap);
  const int natural = contentBottom + padding;
  bodyEnd = panel.endRow;
  if (natural <= maxHeight) {
    panel.viewport = {0, padding, 0, std::max(0, contentBottom - padding)};
    panel.scroll = panel.maxScroll = 0;
    return natural;
  }
  // The buttons that end the popup are its actions: they stay at the card's foot, below the
  // part that scrolls, unless something else shares their height.
  std::size_t actions = panel.endRow;
  while (actions > panel.firstRow && rows_[actions - 1].kind == RowKind::Button) --actions;
  int actionsTop = contentBottom, bodyBottom = padding;
  for (std::size_t r = actions; r < panel.endRow; ++r) actionsTop = std::min(actionsTop, rows_[r].box.y);
  for (std::size_t r = panel.firstRow; r < actions; ++r)
    bodyBottom = std::max(bodyBottom, rows_[r].box.y + rows_[r].box.height);
  if (actions == panel.firstRow || bodyBottom > actionsTop) {
    actions = panel.endRow;
    bodyBottom = contentBottom;
  }
  const int actionsHeight = actions < panel.endRow ? contentBottom - actionsTop : 0;
  const int viewBottom = std::max(padding + gap, maxHeight - padding - (actionsHeight > 0 ? actionsHeight + gap : 0));
  panel.viewport = {0, padding, 0, viewBottom - padding};
  panel.maxScroll = std::max(0, bodyBottom - viewBottom);
  panel.scroll = std::clamp(panel.scroll, 0, panel.maxScroll);
  const int actionsShift = maxHeight - padding - actionsHeight - actionsTop;
  for (std::size_t r = panel.firstRow; r < panel.endRow; ++r) {
    if (r < actions)
      rows_[r].box.y -= panel.scroll;
    else
      rows_[r].box.y += actionsShift;
  }
  bodyEnd = actions;
  return maxHeight;
}

void UiLayout::AddRow(RowKind kind, GameObject& object, Component* component, ui::Text* label, const Area& area,
                      int height, const PixelRect* placedBox) {
  UiRow row;
  row.kind = kind;
  row.object = &object;
  row.component = component;
  row.label = label;
  row.clip = surface_;
  if (placedBox) {
    row.box = *placedBox;
    row.placed = true;
  } else {
    row.box = {area.left, cursor_, std::max(0, area.right - area.left), height};
    cursor_ += row.box.height + Scaled(kGap);
  }
  rows_.push_back(std::move(row));
}

void UiLayout::ScrollRows(std::size_t firstRow, PixelRect viewport, ui::ScrollRect& list) {
  const float position = list.verticalNormalizedPosition();
  int bottom = viewport.y;
  for (std::size_t r = firstRow; r < rows_.size(); ++r) bottom = std::max(bottom, rows_[r].box.y + rows_[r].box.height);
  // Position 1 shows the top of the content, 0 its end; a drag past an end goes beyond.
  const int overflow = std::max(0, bottom + Scaled(kGap) - (viewport.y + viewport.height));
  const int shift = static_cast<int>(std::lround((1.0f - position) * static_cast<float>(overflow)));
  for (std::size_t r = firstRow; r < rows_.size(); ++r) {
    UiRow& row = rows_[r];
    row.box.y -= shift;
    row.clip = Intersect(row.clip, viewport);
  }
  // Wheels and keys move the list by canvas units; it needs to know how many there are to go.
  list.SetOverflow(scale_ > 0 ? static_cast<float>(overflow) / scale_ : 0);
  // A short list takes the pointer only where it has rows: below them lies what is behind it.
  // An empty one keeps its whole viewport, so it can still be pulled for more.
  const int contentBottom =
      rows_.size() > firstRow ? std::min(viewport.y + viewport.height, bottom - shift) : viewport.y + viewport.height;
  const PixelRect hit{viewport.x, viewport.y, viewport.width, std::max(0, contentBottom - viewport.y)};
  scrollViews_.push_back({&list, viewport, hit, overflow, firstRow, rows_.size()});
}

void UiLayout::Flow(GameObject& o, const Area& area, int depth, std::vector<GameObject*>* popupsFound) {
  if (!o.IsAlive() || !o.activeSelf() || &o == background_) return;
  if (auto* popup = o.GetComponent<nav::Popup>()) {
    // A popup is drawn over the screens when shown, and not at all otherwise.
    if (popup->IsShown() && popupsFound) popupsFound->push_back(&o);
    return;
  }

  // A placed element takes the rectangle its RectTransform gives it; what it holds is laid
  // out inside that rectangle, the flow starting again at its top.
  const auto* rt = o.GetComponent<ui::RectTransform>();
  const bool placed = rt && rt->placed;
  Rect units = area.units;
  PixelRect box;
  const int slotHeight = placed && rt->flowHeight > 0 ? Scaled(rt->flowHeight) : 0;
  if (placed) {
    const Rect parent =
        slotHeight > 0 ? ToUnits({area.left, cursor_, std::max(0, area.right - area.left), slotHeight}) : area.units;
    units = rt->RectIn(parent);
    box = ToPixels(units);
  }
  const PixelRect* placedBox = placed ? &box : nullptr;
  const int savedCursor = cursor_;
  const std::size_t firstRow = rows_.size();

  const GameObject* consumed = nullptr;  // the child a row draws itself (label, placeholder)
  bool tookRow = true;
  if (auto* button = Enabled<ui::Button>(o)) {
    ui::Text* label = ChildLabel(o);
    consumed = OwnerOf(label);
    AddRow(
        RowKind::Button, o, button, label, area,
        Scaled(static_cast<float>(std::max(kFieldMinHeight, LineHeight(label ? label->fontSize : theme::kBody) + 8))),
        placedBox);
  } else if (auto* field = Enabled<ui::InputField>(o)) {
    ui::Text* ph = field->placeholder.Get();
    consumed = OwnerOf(ph);
    AddRow(RowKind::Field, o, field, ph, area,
           Scaled(static_cast<float>(std::max(kFieldMinHeight, LineHeight(ph ? ph->fontSize : theme::kBody) + 8))),
           placedBox);
  } else if (auto* dropdown = Enabled<ui::Dropdown>(o)) {
    ui::Text* caption = dropdown->captionText.Get();
    consumed = OwnerOf(caption);
    AddRow(RowKind::Dropdown, o, dropdown, caption, area,
           Scaled(static_cast<float>(
               std::max(kFieldMinHeight, LineHeight(caption ? caption->fontSize : theme::kBody) + 8))),
           placedBox);
  } else if (auto* toggle = Enabled<ui::Toggle>(o)) {
    ui::Text* label = ChildLabel(o);
    consumed = OwnerOf(label);
    AddRow(RowKind::Toggle, o, toggle, label, area, Scaled(kToggleHeight), placedBox);
  } else if (auto* image = Enabled<ui::Image>(o)) {
    AddRow(RowKind::Image, o, image, nullptr, area, Scaled(image->sprite ? kImageRowHeight : kPlainImageHeight),
           placedBox);
  } else if (auto* text = Enabled<ui::Text>(o); text && !text->text.empty()) {
    // A flowed label takes the lines its text needs at the flow's width.
    int height = Scaled(static_cast<float>(LineHeight(text->fontSize)));
    if (texts_ && !placed)
      height =
          texts_->For(text, text->text, TextPixels(text->fontSize), std::max(0, area.right - area.left), 0).height();
    AddRow(RowKind::Label, o, text, nullptr, area, height, placedBox);
  } else {
    tookRow = false;
  }

  if (placed) {
    cursor_ = box.y;
    Children(o, {units, box.x, box.x + box.width}, 0, consumed, popupsFound);
    cursor_ = slotHeight > 0 ? savedCursor + slotHeight + Scaled(kGap) : savedCursor;
    if (auto* list = Enabled<ui::ScrollRect>(o)) ScrollRows(firstRow + (tookRow ? 1 : 0), box, *list);
    return;
  }
  const int indent = tookRow || depth >= kGroupDepth ? Scaled(kIndent) : 0;
  Children(o, {units, std::min(area.left + indent, area.right), area.right}, depth, consumed, popupsFound);
}

void UiLayout::Children(GameObject& o, const Area& area, int depth, const GameObject* skip,
                        std::vector<GameObject*>* popupsFound) {
  for (Transform* child : o.transform().children()) {
    if (&child->gameObject() == skip) continue;
    Flow(child->gameObject(), area, depth + 1, popupsFound);
  }
}

const UiRow* UiLayout::RowAt(int x, int y) const {
  std::size_t first = 0;
  // The topmost popup's rows are the last in the list, so starting at its first row leaves out
  // everything beneath. For a spinner nothing is left to search.
  if (!popups_.empty()) first = popups_.back().firstRow;
  // Backwards, so that where boxes overlap the later row answers, such as a child inside its
  // placed parent.
  for (std::size_t i = rows_.size(); i > first; --i) {
    const UiRow& row = rows_[i - 1];
    if (row.box.Contains(x, y) && row.clip.Contains(x, y) && row.object) return &row;
  }
  return nullptr;
}

const ScrollView* UiLayout::ScrollViewAt(int x, int y) const {
  const std::size_t front = popups_.empty() ? 0 : popups_.back().firstRow;
  // Inner views are laid out after (and recorded before) the views holding them.
  const ScrollView* found = nullptr;
  for (const ScrollView& view : scrollViews_) {
    if (view.firstRow < front || !view.list || !view.hit.Contains(x, y)) continue;
    if (!found || (view.firstRow >= found->firstRow && view.endRow <= found->endRow)) found = &view;
  }
  return found;
}

const ScrollView* UiLayout::ScrollViewOf(const UiRow* row) const {
  if (!row || rows_.empty() || row < rows_.data() || row >= rows_.data() + rows_.size()) return nullptr;
  const auto index = static_cast<std::size_t>(row - rows_.data());
  const ScrollView* found = nullptr;
  for (const ScrollView& view : scrollViews_) {
    if (index < view.firstRow || index >= view.endRow || !view.list) continue;
    if (!found || (view.firstRow >= found->firstRow && view.endRow <= found->endRow)) found = &view;
  }
  return found;
}

bool UiLayout::ScrollFrontPopup(int pixels) {
  if (popups_.empty()) return false;
  PopupPanel& panel = popups_.back();
  if (GameObject* popup = panel.popup.Get()) {
    PopupScroll& scroll = ScrollOf(*popup);
    scroll.offset = std::clamp(scroll.offset + pixels, 0, panel.maxScroll);
    if (auto* p = popup->GetComponent<nav::Popup>()) scroll.shows = p->ShowCount();
  }
  return true;
}

int UiLayout::FrontPopupPage() const {
  if (popups_.empty()) return 0;
  return std::max(Scaled(kGap), popups_.back().viewport.height - Scaled(static_cast<float>(LineHeight(theme::kBody))));
}

bool UiLayout::IsInteractiveAt(int x, int y) const {
  // A popup takes the pointer, all but a busy sign: it holds no control, and what it waits
  // for must not keep the scene behind from its taps (a collectible tapped again while its
  // first check-in is on its way checks in again).
  for (const PopupPanel& panel : popups_)
    if (!panel.spinner) return true;
  if (!popups_.empty()) return false;
  // A placed picture is a sheet or card laid over what is behind it: the pointer is on it.
  // A list's viewport takes the pointer between its rows too, so a drag there scrolls it.
  if (ScrollViewAt(x, y)) return true;
  const UiRow* row = RowAt(x, y);
  return row && ((row->kind != RowKind::Label && row->kind != RowKind::Image) || row->placed);
}

}  // namespace platform::render
