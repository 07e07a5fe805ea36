#pragma once
// Where an open drop-down's option list floats: a card the drop-down's width right under it,
// or right above it where the canvas has no room below, over everything else. Both the window
// (what the pointer hits) and the renderer (what is drawn) place it here.
#include "platform/render/UiLayout.h"
#include "platform/ui/DropdownList.h"

namespace platform::render {

struct DropdownOverlay {
  static constexpr float kRowHeight = 48;  // a touch target each
  static constexpr float kPadding = 8;     // above the first and below the last row

  bool shown = false;
  PixelRect anchor;  // the drop-down's own box
  PixelRect card;
  int padding = 0;    // pixels
  int rowHeight = 1;  // pixels
  bool above = false;

  // The entry's box on the surface, as the list is scrolled (it may lie outside the card).
  PixelRect EntryBox(const ui::DropdownList& list, int index) const;
  // The entry under the pixel, or -1 (outside the card or between entries).
  int EntryAt(const ui::DropdownList& list, int x, int y) const;
  // The part of the card the entries scroll in.
  PixelRect Viewport() const;
};

// The row the layout drew for a component, or null.
const UiRow* RowOfComponent(const UiLayout& layout, const Component* component);
// Places the open list of `list` by its drop-down's row in `layout`; not shown when the list
// is closed or its drop-down was not laid out.
DropdownOverlay PlaceDropdownList(const UiLayout& layout, const ui::DropdownList& list);

}  // namespace platform::render
