#pragma once
// Where each visible UI element of a scene is drawn. Scene builders give elements no
// positions, so this lays them out as a vertical flow: every active element takes one row,
// nested groups are indented, and each shown popup becomes a centred panel over the rest.
// The rows are kept after drawing so that a pointer can be matched to the element under it.
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace platform::render {

enum class RowKind { Label, Field, Button, Toggle, Dropdown, Image };

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the top left
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct UiRow {
  RowKind kind = RowKind::Label;
  Weak<GameObject> object;
  Weak<Component> component;  // the Text, InputField, Button, Toggle, Dropdown or Image drawn
  Weak<ui::Text> label;       // a button's or toggle's own label, when it has one
  PixelRect box;
};

struct PopupPanel {
  PixelRect box;
  std::size_t firstRow = 0;  // its rows are [firstRow, endRow) of UiLayout::rows()
  std::size_t endRow = 0;
};

class UiLayout {
 public:
  static constexpr int kMargin = 16;
  static constexpr int kGap = 8;
  static constexpr int kIndent = 20;
  static constexpr int kPopupInset = 40;
  static constexpr int kPopupPadding = 20;
  static constexpr int kImageRowHeight = 120;

  // The pixel size text of `fontSize` is drawn at on a phone-sized surface.
  static int FontPixels(int fontSize);
  static int LineHeight(int fontSize) { return FontPixels(fontSize) + 10; }

  // Lays out everything active under `root` (the root's own components included) for a
  // surface of `width` x `height`, leaving out `background` (drawn behind all rows) and what
  // it holds. Reuses the row storage of the previous call.
  void Build(GameObject& root, int width, int height, const GameObject* background = nullptr);
  void Clear();

  const std::vector<UiRow>& rows() const { return rows_; }
  const std::vector<PopupPanel>& popups() const { return popups_; }
  // The row under the pixel, or null. While a popup is shown only the topmost one's rows
  // answer, as its dimmed overlay covers everything beneath it.
  const UiRow* RowAt(int x, int y) const;
  // Whether a pixel is over something a person can act on: any pixel while a popup's overlay
  // is up, else a button, field, toggle or drop-down. Nothing laid out: false.
  bool IsInteractiveAt(int x, int y) const;

 private:
  void Flow(GameObject& object, int left, int right, int depth, std::vector<GameObject*>* popupsFound);
  void Children(GameObject& object, int left, int right, int depth, const GameObject* skip,
                std::vector<GameObject*>* popupsFound);
  void AddRow(RowKind kind, GameObject& object, Component* component, ui::Text* label, int left, int right, int height);

  std::vector<UiRow> rows_;
  std::vector<PopupPanel> popups_;
  std::vector<GameObject*> shownPopups_;
  int cursor_ = 0;
  const GameObject* background_ = nullptr;
};

}  // namespace platform::render
