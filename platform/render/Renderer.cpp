#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/map/MapComponent.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {
constexpr Rgba kBackground{28, 33, 40, 255};
constexpr Rgba kDim{0, 0, 0, 150};
constexpr Rgba kPanel{62, 70, 86, 255};
constexpr Rgba kFieldFill{43, 50, 60, 255};
constexpr Rgba kFieldEdge{96, 106, 120, 255};
constexpr Rgba kFocusEdge{90, 160, 255, 255};
constexpr Rgba kTyped{240, 240, 240, 255};
constexpr Rgba kButton{47, 111, 222, 255};
constexpr Rgba kButtonOff{80, 88, 100, 255};
constexpr Rgba kCheck{255, 255, 255, 255};
constexpr Rgba kOverMap{20, 24, 30, 170};
constexpr int kFieldRadius = 6;
constexpr int kButtonRadius = 10;
constexpr int kPanelRadius = 12;
constexpr int kTextInset = 12;
constexpr int kToggleBox = 26;

// A field's box: rounded, filled, with an edge of `edge` pixels.
void FieldBox(SDL_Surface* s, PixelRect box, int edge, Rgba edgeColour) {
  FillRoundedBox(s, box, kFieldRadius, edgeColour);
  FillRoundedBox(s, {box.x + edge, box.y + edge, box.width - 2 * edge, box.height - 2 * edge}, kFieldRadius - edge,
                 kFieldFill);
}

// `map` while `screen` is shown and the map's object is active, else null.
map::MapComponent* ShownMap(const Weak<GameObject>& screenHandle, const Weak<map::MapComponent>& mapHandle) {
  GameObject* screen = screenHandle.Get();
  map::MapComponent* map = mapHandle.Get();
  if (!screen || !screen->activeInHierarchy() || !map || !map->gameObject().activeInHierarchy()) return nullptr;
  return map;
}

// The map of the view's shown map screen, else null.
map::MapComponent* ShownMap(const SceneView& view) {
  if (map::MapComponent* map = ShownMap(view.mapScreen, view.map)) return map;
  for (const SceneView::ScreenMap& other : view.screenMaps)
    if (map::MapComponent* map = ShownMap(other.screen, other.map)) return map;
  return nullptr;
}
}  // namespace

Renderer::Renderer(int width, int height) : width_(width), height_(height) {
  if (width > 0 && height > 0) surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
}

Renderer::~Renderer() {
  if (surface_) SDL_FreeSurface(surface_);
}

SDL_Surface* Renderer::Render(const Engine& engine) {
  if (!surface_) return nullptr;
  if (SceneView* view = engine.FindObjectOfType<SceneView>()) return Render(*view);
  layout_.Clear();
  FillBox(surface_, {0, 0, width_, height_}, kBackground);
  return surface_;
}

SDL_Surface* Renderer::Render(SceneView& view) {
  if (!surface_) return nullptr;
  layout_.Build(view.gameObject(), width_, height_);
  map::MapComponent* map = ShownMap(view);
  if (map) {
    map_.Draw(surface_, view, *map, fonts_, textures_);
  } else {
    FillBox(surface_, {0, 0, width_, height_}, kBackground);
  }
  const bool overMap = map != nullptr;
  const auto& rows = layout_.rows();
  const auto& popups = layout_.popups();
  const std::size_t screenRows = popups.empty() ? rows.size() : popups.front().firstRow;
  for (std::size_t i = 0; i < screenRows; ++i) DrawRow(rows[i], overMap);
  for (const PopupPanel& panel : popups) {
    BlendBox(surface_, {0, 0, width_, height_}, kDim);
    FillRoundedBox(surface_, panel.box, kPanelRadius, kPanel);
    for (std::size_t i = panel.firstRow; i < panel.endRow; ++i) DrawRow(rows[i], false);
  }
  return surface_;
}

void Renderer::DrawText(const ui::Text& text, PixelRect box, int inset, bool centred, PixelRect clip) {
  const int px = UiLayout::FontPixels(text.fontSize);
  int x = box.x + inset;
  if (centred) x = box.x + std::max(inset, (box.width - fonts_.Width(text.text, px)) / 2);
  fonts_.Draw(surface_, text.text, px, Rgba::From(text.color), x, box.y, box.height, clip);
}

void Renderer::DrawRow(const UiRow& row, bool overMap) {
  Component* c = row.component.Get();
  GameObject* object = row.object.Get();
  if (!c || !object) return;
  const PixelRect box = row.box;
  const PixelRect inner{box.x + 2, box.y, std::max(0, box.width - 4), box.height};
  switch (row.kind) {
    case RowKind::Label: {
      if (overMap) BlendBox(surface_, box, kOverMap);
      DrawText(*static_cast<ui::Text*>(c), box, 0, false, box);
      break;
    }
    case RowKind::Field: {
      auto* field = static_cast<ui::InputField*>(c);
      const bool focused = focus_.Get() == field;
      FieldBox(surface_, box, focused ? 2 : 1, focused ? kFocusEdge : kFieldEdge);
      ui::Text* placeholder = field->placeholder.Get();
      const int px = UiLayout::FontPixels(placeholder ? placeholder->fontSize : 14);
      if (field->text().empty()) {
        if (placeholder && placeholder->enabled())
          fonts_.Draw(surface_, placeholder->text, px, Rgba::From(placeholder->color), box.x + kTextInset, box.y,
                      box.height, inner);
      } else {
        fonts_.Draw(surface_, field->DisplayText(), px, kTyped, box.x + kTextInset, box.y, box.height, inner);
      }
      break;
    }
    case RowKind::Button: {
      auto* button = static_cast<ui::Button*>(c);
      FillRoundedBox(surface_, box, kButtonRadius, button->interactable ? kButton : kButtonOff);
      if (ui::Text* label = row.label.Get(); label && label->enabled()) DrawText(*label, box, kTextInset, true, inner);
      break;
    }
    case RowKind::Toggle: {
      auto* toggle = static_cast<ui::Toggle*>(c);
      if (overMap) BlendBox(surface_, box, kOverMap);
      const PixelRect check{box.x, box.y + (box.height - kToggleBox) / 2, kToggleBox, kToggleBox};
      if (toggle->isOn()) {
        FillRoundedBox(surface_, check, 4, kButton);
        DrawCheck(surface_, check, kCheck);
      } else {
        FieldBox(surface_, check, 1, kFieldEdge);
      }
      const PixelRect after{check.x + kToggleBox, box.y, std::max(0, box.width - kToggleBox), box.height};
      if (ui::Text* label = row.label.Get()) {
        if (label->enabled()) DrawText(*label, after, kTextInset, false, after);
      } else {
        fonts_.Draw(surface_, object->name(), UiLayout::FontPixels(14), kTyped, after.x + kTextInset, box.y, box.height,
                    after);
      }
      break;
    }
    case RowKind::Dropdown: {
      FieldBox(surface_, box, 1, kFieldEdge);
      const int arrow = 8;
      const PixelRect textClip{inner.x, inner.y, std::max(0, inner.width - 4 * arrow), inner.height};
      if (ui::Text* caption = row.label.Get(); caption && caption->enabled())
        DrawText(*caption, box, kTextInset, false, textClip);
      DrawDownTriangle(surface_, box.x + box.width - 2 * arrow - 4, box.y + box.height / 2, arrow, kTyped);
      break;
    }
    case RowKind::Image:
      DrawImage(row);
      break;
  }
}

void Renderer::DrawImage(const UiRow& row) {
  auto* image = static_cast<ui::Image*>(row.component.Get());
  const Rgba tint = Rgba::From(image->color);
  const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
  SDL_Surface* picture = image->sprite ? textures_.Get(image->sprite->texture) : nullptr;
  if (!picture) {
    // A plain image is a coloured box, as on the device.
    PixelRect box = row.box;
    box.width = static_cast<int>(std::lround(box.width * fill));
    BlendBox(surface_, box, tint);
    return;
  }
  // The sprite's rectangle counts from the bottom of its texture.
  const Rect r = image->sprite->rect;
  SDL_Rect from{0, 0, picture->w, picture->h};
  if (r.width > 0 && r.height > 0) {
    from.w = std::min(picture->w, static_cast<int>(r.width));
    from.h = std::min(picture->h, static_cast<int>(r.height));
    from.x = std::clamp(static_cast<int>(r.x), 0, picture->w - from.w);
    from.y = std::clamp(picture->h - static_cast<int>(r.y) - from.h, 0, picture->h - from.h);
  }
  const double scale =
      std::min(static_cast<double>(row.box.width) / from.w, static_cast<double>(row.box.height) / from.h);
  const int w = std::max(1, static_cast<int>(std::lround(from.w * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(from.h * scale)));
  SDL_Rect to{row.box.x + (row.box.width - w) / 2, row.box.y + (row.box.height - h) / 2, w, h};
  // A partly filled image shows its left part.
  from.w = std::max(0, static_cast<int>(std::lround(from.w * fill)));
  to.w = std::max(0, static_cast<int>(std::lround(w * fill)));
  if (from.w == 0 || to.w == 0) return;
  SDL_SetSurfaceColorMod(picture, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(picture, tint.a);
  SDL_BlitScaled(picture, &from, surface_, &to);
  SDL_SetSurfaceColorMod(picture, 255, 255, 255);
  SDL_SetSurfaceAlphaMod(picture, 255);
}

Texture Renderer::ToTexture() const {
  Texture t;
  if (!surface_) return t;
  t.width = width_;
  t.height = height_;
  t.rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                    SDL_PIXELFORMAT_RGBA32, t.rgba.data(), width_ * 4);
  return t;
}

}  // namespace platform::render
