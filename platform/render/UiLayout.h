#pragma once
// Where each visible UI element of a scene is drawn. The scene is laid out in a canvas 540
// units wide and at least 960 high (portrait), scaled uniformly into the surface's safe area
// and centred there. On a screen taller than 9:16 the canvas takes the safe area's aspect, so
// it spans the whole safe area and what is placed against the bottom edge sits at the
// screen's bottom; on a wider one (a desktop window) it stays 960 high and the sides are
// letterboxed. An element whose RectTransform a builder placed gets the rectangle its anchors,
// pivot and offsets give inside its parent's; the others keep a vertical flow inside the
// nearest placed rectangle: every active element takes one row, nested groups are indented.
// A placed scroll view clips what it holds and shifts it by its scroll position. Each shown
// popup becomes a centred card over the rest. The rows are kept after drawing so that a
// pointer can be matched to the element under it.
//
// A label the flow places takes as many lines as its text needs at the flow's width, so its
// row grows with it; a placed label shows the lines its rectangle holds. A popup's card grows
// with what it holds up to kPopupMaxHeightShare of the canvas; past that its content scrolls
// inside the card while the actions at its end stay in view below it.
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Weak.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace platform::render {

enum class RowKind { Label, Field, Button, Toggle, Dropdown, Image };

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the top left
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  friend bool operator==(PixelRect, PixelRect) = default;
};

// How far in from each edge of a surface a screen's safe area begins, in pixels: a phone's
// notch, rounded corners and gesture bar lie outside it.
struct Insets {
  int top = 0, right = 0, bottom = 0, left = 0;
  friend bool operator==(Insets, Insets) = default;
};

// The part two rectangles share (empty: zero size).
PixelRect Intersect(PixelRect a, PixelRect b);

struct UiRow {
  RowKind kind = RowKind::Label;
  Weak<GameObject> object;
  Weak<Component> component;  // the Text, InputField, Button, Toggle, Dropdown or Image drawn
  Weak<ui::Text> label;       // a button's or toggle's own label, when it has one
  PixelRect box;
  PixelRect clip;       // drawn and hit only inside; the surface unless a scroll view holds it
  bool placed = false;  // its rectangle came from its RectTransform
};

struct PopupPanel {
  PixelRect box;
  bool spinner = false;      // a popup with nothing to show is a busy sign
  std::size_t firstRow = 0;  // its rows are [firstRow, endRow) of UiLayout::rows()
  std::size_t endRow = 0;
  Weak<GameObject> popup;
  // Where its content shows when it scrolls (the card less its padding and its actions), how
  // far it is scrolled and how far it can be, in pixels; both 0 when everything fits.
  PixelRect viewport;
  int scroll = 0, maxScroll = 0;
};

// A placed scroll view as laid out: where it shows its content and how much more there is.
struct ScrollView {
  Weak<ui::ScrollRect> list;
  PixelRect viewport;
  PixelRect hit;             // the part of the viewport its content covers: where it takes the pointer
  int overflow = 0;          // pixels of content below the viewport at the top position
  std::size_t firstRow = 0;  // its rows are [firstRow, endRow) of UiLayout::rows()
  std::size_t endRow = 0;
};

class TextCache;

class UiLayout {
 public:
  UiLayout();
  // Flow layout, in canvas units.
  static constexpr int kMargin = 16;
  static constexpr int kGap = 8;
  static constexpr int kIndent = 20;
  static constexpr int kImageRowHeight = 120;
  // The tallest a popup's card grows, as a share of the canvas's height.
  static constexpr float kPopupMaxHeightShare = 0.6f;

  // The size, in canvas units, text of `fontSize` is drawn at (scene sizes are canvas units).
  static int FontPixels(int fontSize);
  // A line of that text, in canvas units: 1.3 times its size.
  static int LineHeight(int fontSize);
  // The pixels text of `fontSize` is drawn at on the surface, at the last Build's scale.
  int TextPixels(int fontSize) const;

  // Where flowed labels are measured: without it each takes one line.
  void UseTexts(TextCache* texts) { texts_ = texts; }

  // The canvas is scaled into the surface less these insets and centred there, so nothing
  // laid out (no control, no text) falls under the screen's notch, corners or gesture bar;
  // under the bars the map or the screen's background shows on, beside a canvas narrower than
  // the safe area the letterbox. Kept across Builds.
  void SetSafeArea(Insets pixels) { insets_ = pixels; }
  Insets safeInsets() const { return insets_; }
  // The canvas's height in units for a safe area of that many pixels: the minimum, or the
  // safe area's own aspect at the canvas's width where that is taller.
  static float CanvasHeightFor(int safeWidth, int safeHeight);
  // Surface pixels per canvas unit, the canvas's height in units, where the canvas lies on the
  // surface, and the safe area it was fitted into, as of the last Build.
  float scale() const { return scale_; }
  float canvasHeight() const { return canvasHeight_; }
  PixelRect canvas() const { return canvas_; }
  PixelRect safeArea() const { return safe_; }
  // A rectangle of canvas units (y up from the canvas's bottom left) in surface pixels.
  PixelRect ToPixels(Rect units) const;
  Rect ToUnits(PixelRect pixels) const;
  int Scaled(float units) const;

  // Lays out everything active under `root` (the root's own components included) for a
  // surface of `width` x `height`, leaving out `background` (drawn behind all rows) and what
  // it holds. Reuses the row storage of the previous call.
  void Build(GameObject& root, int width, int height, const GameObject* background = nullptr);
  void Clear();

  const std::vector<UiRow>& rows() const { return rows_; }
  const std::vector<PopupPanel>& popups() const { return popups_; }
  const std::vector<ScrollView>& scrollViews() const { return scrollViews_; }
  // The innermost scroll view in front whose viewport holds the pixel, or null.
  const ScrollView* ScrollViewAt(int x, int y) const;
  // The innermost scroll view holding the row, or null.
  const ScrollView* ScrollViewOf(const UiRow* row) const;
  // The row under the pixel, or null. While a popup is shown only the topmost one's rows
  // answer, as its dimmed overlay covers everything beneath it.
  const UiRow* RowAt(int x, int y) const;
  // Whether a pixel is over something a person can act on: any pixel while a popup's overlay
  // is up, else a button, field, toggle or drop-down. Nothing laid out: false.
  bool IsInteractiveAt(int x, int y) const;
  // Scrolls the content of the popup in front by `pixels` (positive: towards its end), kept
  // within its ends; the next Build shows it there. False when no popup is shown.
  bool ScrollFrontPopup(int pixels);
  // What Page Up or Page Down moves the popup in front by: its view less a line.
  int FrontPopupPage() const;

 private:
  // Where unplaced elements flow: between `left` and `right` pixels, from the cursor down;
  // `units` is the rectangle placed elements are placed in.
  struct Area {
    Rect units;
    int left = 0, right = 0;
  };
  void Flow(GameObject& object, const Area& area, int depth, std::vector<GameObject*>* popupsFound);
  void Children(GameObject& object, const Area& area, int depth, const GameObject* skip,
                std::vector<GameObject*>* popupsFound);
  // `height` in pixels.
  void AddRow(RowKind kind, GameObject& object, Component* component, ui::Text* label, const Area& area, int height,
              const PixelRect* placedBox);
  void ScrollRows(std::size_t firstRow, PixelRect viewport, ui::ScrollRect& list);
  // Fits a popup's rows (laid out from y 0) into a card at most `maxHeight` high, scrolled by
  // panel.scroll; answers the card's height. The rows before `bodyEnd` are the ones that scroll.
  int FitPopup(PopupPanel& panel, int contentBottom, int maxHeight, std::size_t& bodyEnd);
  // The scroll offset kept for a popup: reset each time it is shown again.
  struct PopupScroll {
    Weak<GameObject> popup;
    int shows = 0;
    int offset = 0;
  };
  PopupScroll& ScrollOf(GameObject& popup);

  std::vector<UiRow> rows_;
  std::vector<PopupPanel> popups_;
  std::vector<ScrollView> scrollViews_;
  std::vector<GameObject*> shownPopups_;
  std::vector<PopupScroll> scrolls_;
  TextCache* texts_ = nullptr;
  int cursor_ = 0;
  float scale_ = 1;
  float canvasHeight_;  // the theme's least height until the first Build
  PixelRect canvas_;
  PixelRect surface_;
  PixelRect safe_;
  Insets insets_;
  const GameObject* background_ = nullptr;
};

}  // namespace platform::render
