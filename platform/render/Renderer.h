#pragma once
// Draws what the app shows into a software surface of any size: everything active under the
// scene's SceneView where UiLayout places it in the scaled reference canvas, in the theme's
// look, the view's map behind its map screen, and each shown popup as a centred card over a
// dimmed screen (a popup with nothing to show as a busy sign). Needs no display; a window presents the
// surface, a screenshot encodes it.
#include <SDL.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Texture.h"
#include "platform/render/FontSet.h"
#include "platform/render/MapLayer.h"
#include "platform/render/SceneView.h"
#include "platform/render/SurfaceDraw.h"
#include "platform/render/TextLayout.h"
#include "platform/render/TextureSurfaces.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/InputField.h"

namespace platform::render {

class Renderer {
 public:
  static constexpr int kDefaultWidth = 540;  // a phone held upright
  static constexpr int kDefaultHeight = 960;

  explicit Renderer(int width = kDefaultWidth, int height = kDefaultHeight);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Whether the surface exists (a non-positive size makes none and nothing is drawn).
  bool ok() const { return surface_ != nullptr; }
  bool HasFont() const { return fonts_.ok(); }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the engine's active SceneView (only the background when it has none); answers the
  // surface.
  SDL_Surface* Render(const Engine& engine);
  // Draws everything active under the view's object.
  SDL_Surface* Render(SceneView& view);

  SDL_Surface* surface() const { return surface_; }
  // The rows of the last picture, for matching a pointer to what is under it.
  const UiLayout& layout() const { return layout_; }
  // The same, for scrolling a popup's content (UiLayout::ScrollFrontPopup).
  UiLayout& layout() { return layout_; }
  // The lines each text of the last picture was drawn in.
  const TextCache& texts() const { return texts_; }
  // The field typing goes into; drawn with a highlighted edge. Null: none.
  void SetFocus(ui::InputField* field) { focus_ = field; }
  ui::InputField* focus() const { return focus_.Get(); }
  // The button, toggle or drop-down the keyboard's Tab reached; drawn with a focus ring. Null: none.
  void SetFocusedControl(Component* control) { focusedControl_ = control; }
  Component* focusedControl() const { return focusedControl_.Get(); }
  void SetFocusedButton(ui::Button* button) { focusedControl_ = button; }
  ui::Button* focusedButton() const { return dynamic_cast<ui::Button*>(focusedControl_.Get()); }
  // The element under the pointer (drawn lighter) and the one held down (drawn darker).
  void SetPointerState(GameObject* hovered, GameObject* pressed) {
    hovered_ = hovered;
    pressed_ = pressed;
  }
  // The open drop-down list drawn over everything (null: none). Kept by the caller.
  void SetOpenList(const ui::DropdownList* list) { openList_ = list; }
  // The last picture as RGBA rows (empty when there is no surface).
  Texture ToTexture() const;

 private:
  // Canvas units in surface pixels at the last layout's scale (at least one).
  int Px(float units) const;
  // A box carried on to the surface's edge on each side where it lies on the canvas's edge
  // and the canvas on the safe area's: what is drawn under a phone's status and gesture bars.
  // The sides of a canvas letterboxed in a wider window stay where they are. A side carried
  // on ends `beyond` pixels past the surface, so that a card's rounded corners there fall off it.
  PixelRect ToSurfaceEdges(PixelRect box, int beyond = 0) const;
  void DrawClipped(const UiRow& row, bool overMap);
  void DrawRow(const UiRow& row, bool overMap);
  void DrawSpinner(PixelRect card);
  // The thin bars of the scroll views among rows [first, end) that moved lately.
  void DrawScrollbars(std::size_t first, std::size_t end);
  void DrawDropdownList();
  // A control's fill as the pointer and the keyboard leave it: lighter under the pointer,
  // darker while pressed.
  Rgba StateFill(const GameObject& object, Rgba fill) const;
  // The focus ring around a control's box, when it is the focused one.
  void DrawFocusRing(const Component& control, PixelRect box);
  // The text's lines in `box` (its own rectangle less any inset), at most `maxLines` of them
  // (0: all it needs), cut with "…" past them.
  void DrawText(const ui::Text& text, PixelRect box, int maxLines, TextLayout::Align align, PixelRect clip);
  // How many lines a label shows in its row: a placed one what its rectangle holds, a flowed
  // one all its text needs (its row was made as tall).
  int LabelLines(const UiRow& row, const ui::Text& text) const;
  void DrawPopupScrollbar(const PopupPanel& panel);
  void DrawImage(const UiRow& row);
  // The camera view: the camera's picture, then the scene's sprites and glows as the main
  // camera sees them, far ones first.
  void DrawCameraView(const SceneView& view);
  void Blit(SDL_Surface* picture, SDL_Rect from, SDL_Rect to, Rgba tint);

  int width_;
  int height_;
  SDL_Surface* surface_ = nullptr;
  FontSet fonts_;
  TextCache texts_{fonts_};
  TextureSurfaces textures_;
  MapLayer map_;
  UiLayout layout_;
  Weak<ui::InputField> focus_;
  Weak<Component> focusedControl_;
  Weak<GameObject> hovered_;
  Weak<GameObject> pressed_;
  const ui::DropdownList* openList_ = nullptr;
  unsigned frames_ = 0;  // pictures drawn, which turn the busy sign
  // Answers whether the pointer is over an element of the last picture's layout.
  EventSystem::Registration pointerTest_;
};

}  // namespace platform::render
