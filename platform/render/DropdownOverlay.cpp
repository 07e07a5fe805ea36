#include "platform/render/DropdownOverlay.h"

#include <algorithm>
#include <cmath>

namespace platform::render {

PixelRect DropdownOverlay::Viewport() const {
  return {card.x, card.y + padding, card.width, std::max(0, card.height - 2 * padding)};
}

PixelRect DropdownOverlay::EntryBox(const ui::DropdownList& list, int index) const {
  const double top = card.y + padding + (index - static_cast<double>(list.scroll())) * rowHeight;
  return {card.x, static_cast<int>(std::lround(top)), card.width, rowHeight};
}

int DropdownOverlay::EntryAt(const ui::DropdownList& list, int x, int y) const {
  if (!shown || !Viewport().Contains(x, y)) return -1;
  const double row = (y - card.y - padding) / static_cast<double>(rowHeight) + list.scroll();
  const int index = static_cast<int>(std::floor(row));
  return index >= 0 && index < list.count() ? index : -1;
}

const UiRow* RowOfComponent(const UiLayout& layout, const Component* component) {
  if (!component) return nullptr;
  for (const UiRow& row : layout.rows())
    if (row.component.Get() == component) return &row;
  return nullptr;
}

DropdownOverlay PlaceDropdownList(const UiLayout& layout, const ui::DropdownList& list) {
  DropdownOverlay o;
  const UiRow* row = RowOfComponent(layout, list.dropdown());
  if (!row || list.count() == 0) return o;
  o.shown = true;
  o.anchor = row->box;
  o.rowHeight = std::max(1, layout.Scaled(DropdownOverlay::kRowHeight));
  o.padding = layout.Scaled(DropdownOverlay::kPadding);
  const int height = list.visibleRows() * o.rowHeight + 2 * o.padding;
  const PixelRect canvas = layout.canvas();
  const int edge = layout.Scaled(8);
  const int below = canvas.y + canvas.height - edge - (row->box.y + row->box.height);
  const int aboveRoom = row->box.y - (canvas.y + edge);
  o.above = below < height && aboveRoom > below;
  int top = o.above ? row->box.y - height : row->box.y + row->box.height;
  // Where neither side has the room, the card keeps inside the canvas.
  top = std::clamp(top, canvas.y, std::max(canvas.y, canvas.y + canvas.height - height));
  o.card = {row->box.x, top, row->box.width, height};
  return o;
}

}  // namespace platform::render
