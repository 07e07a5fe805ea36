#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Halo.h"
#include "platform/engine/Input.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/map/MapComponent.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/Theme.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {
constexpr Rgba kNoCameraPicture{12, 14, 18, 255};
constexpr Rgba kBareSprite{240, 200, 60, 255};  // a sprite renderer still without its picture
// The inset and the toggle box are in layout units and go through Px; kSpinnerDots is a plain
// count.
constexpr float kTextInset = 12;
constexpr float kToggleBox = 24;
constexpr float kSpinnerDots = 8;

constexpr float kScrollbarWidth = 4;
constexpr float kScrollbarMinThumb = 24;
constexpr Uint8 kDisabledBackdrop = 153;  // the backdrop over a disabled control: 40 % of it shows

// A field's box: rounded, filled, with an edge of `edge` pixels.
void FieldBox(SDL_Surface* s, PixelRect box, int radius, int edge, Rgba edgeColour, Rgba fill = theme::kFieldFill) {
  FillRoundedBox(s, box, radius, edgeColour);
  FillRoundedBox(s, {box.x + edge, box.y + edge, box.width - 2 * edge, box.height - 2 * edge},
                 std::max(0, radius - edge), fill);
}

// A rounded box blended by its colour's alpha, row by row.
void BlendRoundedBox(SDL_Surface* s, PixelRect box, int radius, Rgba c) {
  if (c.a == 255) return FillRoundedBox(s, box, radius, c);
  radius = std::clamp(radius, 0, std::min(box.width, box.height) / 2);
  for (int i = 0; i < box.height; ++i) {
    const int fromEdge = std::min(i, box.height - 1 - i);
    int inset = 0;
    if (fromEdge < radius) {
      const double dy = radius - fromEdge - 0.5;
      inset = radius - static_cast<int>(std::lround(std::sqrt(radius * radius - dy * dy)));
    }
    BlendBox(s, {box.x + inset, box.y + i, box.width - 2 * inset, 1}, c);
  }
}

// What lies under a control before it is drawn, laid back over it at 60 % afterwards, so the
// control shows at 40 % opacity whatever it is drawn on.
class Backdrop {
 public:
  Backdrop(SDL_Surface* target, PixelRect box) : target_(target), box_(Intersect(box, {0, 0, target->w, target->h})) {
    if (box_.width <= 0 || box_.height <= 0) return;
    saved_ = SDL_CreateRGBSurfaceWithFormat(0, box_.width, box_.height, 32, target->format->format);
    if (!saved_) return;
    SDL_Rect from{box_.x, box_.y, box_.width, box_.height};
    SDL_SetSurfaceBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(target, &from, saved_, nullptr);
  }
  ~Backdrop() {
    if (!saved_) return;
    SDL_SetSurfaceBlendMode(saved_, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(saved_, kDisabledBackdrop);
    SDL_Rect clip;
    SDL_GetClipRect(target_, &clip);
    SDL_Rect to{box_.x, box_.y, box_.width, box_.height};
    SDL_BlitSurface(saved_, nullptr, target_, &to);
    SDL_SetClipRect(target_, &clip);
    SDL_FreeSurface(saved_);
  }
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

 private:
  SDL_Surface* target_;
  PixelRect box_;
  SDL_Surface* saved_ = nullptr;
};

// Whether a control takes input: a disabled one is drawn faded.
bool Interactable(const UiRow& row) {
  const Component* c = row.component.Get();
  switch (row.kind) {
    case RowKind::Button:
      return static_cast<const ui::Button*>(c)->interactable;
    case RowKind::Toggle:
      return static_cast<const ui::Toggle*>(c)->interactable;
    case RowKind::Dropdown:
      return static_cast<const ui::Dropdown*>(c)->interactable;
    default:
      return true;
  }
}

SDL_Rect ToSdl(PixelRect r) { return {r.x, r.y, r.width, r.height}; }

// `map` while `screen` is shown and the map's object is active, else null.
map::MapComponent* ShownMap(const Weak<GameObject>& screenHandle, const Weak<map::MapComponent>& mapHandle) {
  GameObject* screen = screenHandle.Get();
  map::MapComponent* map = mapHandle.Get();
  // Both handles are weak and may have lost their object, so each is tested before use.
  if (!screen || !screen->activeInHierarchy() || !map || !map->gameObject().activeInHierarchy()) return nullptr;
  return map;
}

// The map of the view's shown map screen, else null.
map::MapComponent* ShownMap(const SceneView& view) {
  // The view's own map goes first; after it the first shown entry of screenMaps wins, so their
  // order matters when several are shown.
  if (map::MapComponent* map = ShownMap(view.mapScreen, view.map)) return map;
  for (const SceneView::ScreenMap& other : view.screenMaps)
    if (map::MapComponent* map = ShownMap(other.screen, other.map)) return map;
  return nullptr;
}
// The part of `picture` a sprite shows; the sprite's rectangle counts from the bottom of its
// texture, the surface's rows from the top.
SDL_Rect SpriteSource(const SDL_Surface& picture, const Sprite& sprite) {
  SDL_Rect from{0, 0, picture.w, picture.h};
  const Rect r = sprite.rect;
  // A rectangle without an area means the whole picture. Otherwise the size is limited first,
  // which keeps the upper bounds of the clamps below from going negative. In a picture 100 high, a
  // sprite with y 10 and height 30 starts at row 100 - 10 - 30 = 60.
  if (r.width > 0 && r.height > 0) {
    from.w = std::min(picture.w, static_cast<int>(r.width));
    from.h = std::min(picture.h, static_cast<int>(r.height));
    from.x = std::clamp(static_cast<int>(r.x), 0, picture.w - from.w);
    from.y = std::clamp(picture.h - static_cast<int>(r.y) - from.h, 0, picture.h - from.h);
  }
  return from;
}

// The middle part of a picture's `from` that has the shape of a `width` x `height` view: drawn
// over the whole view it fills it at the picture's own aspect, what sticks out cut off, as a
// phone's camera view shows a frame of another shape than its screen's.
SDL_Rect CoverSource(SDL_Rect from, int width, int height) {
  if (from.w <= 0 || from.h <= 0 || width <= 0 || height <= 0) return from;
  const double view = static_cast<double>(width) / height;
  if (static_cast<double>(from.w) / from.h > view) {
    const int w = std::max(1, static_cast<int>(std::lround(from.h * view)));
    from.x += (from.w - w) / 2;
    from.w = w;
  } else {
    const int h = std::max(1, static_cast<int>(std::lround(from.w / view)));
    from.y += (from.h - h) / 2;
    from.h = h;
  }
  return from;
}

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where a perspective camera puts world points on a surface: pixels from the top left, and
// how many pixels one world unit spans at a point's depth.
struct Projection {
  // The three directions must be unit vectors at right angles to each other, or the dot products
  // are not distances. tanHalf is the tangent of half the vertical field of view.
  Vec3 eye, forward, right, up;
  double tanHalf = 1, near = 0.3, far = 1000;
  int width = 1, height = 1;

  bool Project(Vec3 world, double& x, double& y, double& depth) const {
    const Vec3 d = world - eye;
    depth = Dot(d, forward);
    // Depth is measured along the view direction, not straight to the point. Rejecting depths up
    // to the near plane also keeps zero out of the divisions below, given a near plane that is not
    // negative. On false, x and y are left as they were.
    if (depth <= near || depth > far) return false;
    const double aspect = static_cast<double>(width) / height;
    // On an 800 by 600 surface with tanHalf 1, a point at depth 10, 5 units up and none to the
    // side, lands at x 400, y 150. PixelsPerUnit agrees: 600 / 20 = 30 pixels per unit, so 5 units
    // lie 150 above the middle.
    x = (Dot(d, right) / (depth * tanHalf * aspect) + 1) / 2 * width;
    y = (1 - Dot(d, up) / (depth * tanHalf)) / 2 * height;
    return true;
  }
  double PixelsPerUnit(double depth) const { return height / (2 * depth * tanHalf); }
};
}  // namespace

Renderer::Renderer(int width, int height) : width_(width), height_(height) {
  layout_.UseTexts(&texts_);
  if (width > 0 && height > 0) surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  // The pointer counts in Input's screen pixels from the bottom left; the layout in this
  // surface's pixels from the top left. The registration ends with the renderer.
  pointerTest_ = EventSystem::SetPointerTest([this](Vec2 pointer) {
    const double sx = static_cast<double>(width_) / Input::screenWidth();
    const double sy = static_cast<double>(height_) / Input::screenHeight();
    const int x = static_cast<int>(std::floor(pointer.x * sx));
    const int y = height_ - 1 - static_cast<int>(std::floor(pointer.y * sy));
    return layout_.IsInteractiveAt(x, y);
  });
}

Renderer::~Renderer() {
  if (surface_) SDL_FreeSurface(surface_);
}

// The answer is the renderer's own surface: callers must not free it, and the next call paints
// over it.
SDL_Surface* Renderer::Render(const Engine& engine) {
  if (!surface_) return nullptr;
  if (SceneView* view = engine.FindObjectOfType<SceneView>()) return Render(*view);
  // With no view to show, rows of an earlier picture must not go on answering the pointer test.
  layout_.Clear();
  FillBox(surface_, {0, 0, width_, height_}, theme::kBackground);
  return surface_;
}

SDL_Surface* Renderer::Render(SceneView& view) {
  if (!surface_) return nullptr;
  ++frames_;
  ui::Image* picture = view.cameraPicture.Get();
  layout_.Build(view.gameObject(), width_, height_, picture ? &picture->gameObject() : nullptr);
  map::MapComponent* map = ShownMap(view);
  GameObject* cameraScreen = view.cameraScreen.Get();
  const bool cameraShown = cameraScreen && cameraScreen->activeInHierarchy();
  if (map) {
    map_.Draw(surface_, view, *map, texts_, textures_);
  } else if (cameraShown) {
    DrawCameraView(view);
  }
  const bool overMap = map != nullptr || cameraShown;
  if (!overMap) {
    // The screen's ground runs on under the status and gesture bars from a canvas that spans
    // the safe area, as a phone draws an app edge to edge; only beside a canvas narrower or
    // shorter than the safe area (a window wider than 9:16) is the screen letterboxed. A map
    // or camera picture fills it all.
    FillBox(surface_, {0, 0, width_, height_}, theme::kLetterbox);
    FillBox(surface_, ToSurfaceEdges(layout_.canvas()), theme::kBackground);
  }
  const auto& rows = layout_.rows();
  const auto& popups = layout_.popups();
  const std::size_t screenRows = popups.empty() ? rows.size() : popups.front().firstRow;
  for (std::size_t i = 0; i < screenRows; ++i) DrawClipped(rows[i], overMap);
  DrawScrollbars(0, screenRows);
  for (const PopupPanel& panel : popups) {
    BlendBox(surface_, {0, 0, width_, height_}, theme::kScrim);
    FillRoundedBox(surface_, panel.box, Px(theme::kCardRadius), theme::kSurface);
    if (panel.spinner) DrawSpinner(panel.box);
    for (std::size_t i = panel.firstRow; i < panel.endRow; ++i) DrawClipped(rows[i], false);
    DrawScrollbars(panel.firstRow, panel.endRow);
    SDL_SetClipRect(surface_, nullptr);
    DrawPopupScrollbar(panel);
  }
  SDL_SetClipRect(surface_, nullptr);
  DrawDropdownList();
  SDL_SetClipRect(surface_, nullptr);
  // Texts no longer on screen give their layouts back.
  texts_.Sweep();
  return surface_;
}

PixelRect Renderer::ToSurfaceEdges(PixelRect box, int beyond) const {
  const PixelRect canvas = layout_.canvas();
  const PixelRect safe = layout_.safeArea();
  // A rounding pixel short of the canvas's edge still lies on it.
  const auto reaches = [](int edge, int canvasEdge, int safeEdge, int sign) {
    return sign * (edge - canvasEdge) >= -1 && sign * (canvasEdge - safeEdge) >= 0;
  };
  const int cx1 = canvas.x + canvas.width, cy1 = canvas.y + canvas.height;
  const int sx1 = safe.x + safe.width, sy1 = safe.y + safe.height;
  const int left = reaches(box.x, canvas.x, safe.x, -1) ? -beyond : box.x;
  const int top = reaches(box.y, canvas.y, safe.y, -1) ? -beyond : box.y;
  const int right = reaches(box.x + box.width, cx1, sx1, 1) ? width_ + beyond : box.x + box.width;
  const int bottom = reaches(box.y + box.height, cy1, sy1, 1) ? height_ + beyond : box.y + box.height;
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// At least one pixel, so thin edges survive a small scale: 2 units at scale 0.2 round to 0 and
// become 1.
int Renderer::Px(float units) const { return std::max(1, static_cast<int>(std::lround(units * layout_.scale()))); }

void Renderer::DrawClipped(const UiRow& row, bool overMap) {
  const SDL_Rect clip = ToSdl(row.clip);
  SDL_SetClipRect(surface_, &clip);
  if (row.component && !Interactable(row)) {
    const Backdrop faded(surface_, Intersect(row.box, row.clip));
    DrawRow(row, overMap);
    return;
  }
  DrawRow(row, overMap);
}

Rgba Renderer::StateFill(const GameObject& object, Rgba fill) const {
  const bool pressed = pressed_.Get() == &object;
  const bool hovered = hovered_.Get() == &object;
  if (!pressed && !hovered) return fill;
  // A clear fill (a text button) gets a faint wash instead.
  if (fill.a == 0) return pressed ? Rgba{0, 0, 0, 40} : Rgba{255, 255, 255, 20};
  const auto shade = [&](Uint8 c) {
    const double v = pressed ? c * 0.92 : c + (255 - c) * 0.08;
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return {shade(fill.r), shade(fill.g), shade(fill.b), fill.a};
}

void Renderer::DrawFocusRing(const Component& control, PixelRect box) {
  if (focusedControl_.Get() != &control) return;
  // Just outside the box, so it shows on a primary button as on a clear one.
  const int gap = Px(2);
  const int edge = Px(theme::kFocusEdge);
  OutlineBox(surface_,
             {box.x - gap - edge, box.y - gap - edge, box.width + 2 * (gap + edge), box.height + 2 * (gap + edge)},
             edge, theme::kPrimary);
}

void Renderer::DrawScrollbars(std::size_t first, std::size_t end) {
  for (const ScrollView& view : layout_.scrollViews()) {
    const ui::ScrollRect* list = view.list.Get();
    if (!list || view.firstRow < first || view.firstRow >= std::max(end, first + 1) || view.overflow <= 0) continue;
    const float opacity = list->ScrollbarOpacity();
    if (opacity <= 0) continue;
    const PixelRect vp = view.viewport;
    const int width = Px(kScrollbarWidth);
    const int thumb = std::clamp(
        static_cast<int>(std::lround(static_cast<double>(vp.height) * vp.height / (vp.height + view.overflow))),
        std::min(vp.height, Px(kScrollbarMinThumb)), vp.height);
    const float at = std::clamp(list->verticalNormalizedPosition(), 0.0f, 1.0f);
    const int top = vp.y + static_cast<int>(std::lround((1.0f - at) * static_cast<float>(vp.height - thumb)));
    Rgba c = theme::kOnSurface;
    c.a = static_cast<Uint8>(std::lround(160 * opacity));
    const SDL_Rect clip = ToSdl(vp);
    SDL_SetClipRect(surface_, &clip);
    BlendRoundedBox(surface_, {vp.x + vp.width - width - Px(2), top, width, thumb}, width / 2, c);
  }
  SDL_SetClipRect(surface_, nullptr);
}

void Renderer::DrawDropdownList() {
  if (!openList_ || !openList_->isOpen()) return;
  const DropdownOverlay o = PlaceDropdownList(layout_, *openList_);
  const ui::Dropdown* dropdown = openList_->dropdown();
  if (!o.shown || !dropdown) return;
  SDL_SetClipRect(surface_, nullptr);
  // It floats: a soft shadow under a raised card.
  BlendRoundedBox(surface_, {o.card.x + Px(1), o.card.y + Px(3), o.card.width, o.card.height}, Px(theme::kFieldRadius),
                  {0, 0, 0, 110});
  FillRoundedBox(surface_, o.card, Px(theme::kFieldRadius), theme::kSurfaceRaised);
  const PixelRect vp = o.Viewport();
  const SDL_Rect clip = ToSdl(vp);
  SDL_SetClipRect(surface_, &clip);
  const int px = Px(static_cast<float>(UiLayout::FontPixels(theme::kBody)));
  const int inset = Px(kTextInset);
  const int mark = Px(20);
  const int first = std::max(0, static_cast<int>(std::floor(openList_->scroll())));
  const int last = std::min(openList_->count() - 1, first + openList_->visibleRows());
  for (int i = first; i <= last; ++i) {
    const PixelRect box = o.EntryBox(*openList_, i);
    const bool chosen = i == dropdown->value();
    if (i == openList_->highlight()) BlendBox(surface_, Intersect(box, vp), {0x1F, 0x6F, 0xEB, 110});
    const ui::OptionData& option = dropdown->options[static_cast<std::size_t>(i)];
    const PixelRect textClip = Intersect({box.x, box.y, std::max(0, box.width - 2 * mark - inset), box.height}, vp);
    const Rgba ink = chosen ? theme::kPrimaryText : theme::kOnSurface;
    if (option.hint.empty()) {
      fonts_.Draw(surface_, option.text, px, ink, box.x + inset, box.y, box.height, textClip);
    } else {
      // The value stands at the right, before the tick's place, and the hint takes what is left.
      const int valueWidth = fonts_.Width(option.text, px);
      const int valueLeft = std::max(box.x + inset, textClip.x + textClip.width - valueWidth);
      fonts_.Draw(surface_, option.text, px, ink, valueLeft, box.y, box.height, textClip);
      const PixelRect hintClip =
          Intersect(textClip, {box.x, box.y, std::max(0, valueLeft - inset - box.x), box.height});
      fonts_.Draw(surface_, option.hint, px, chosen ? theme::kPrimaryText : theme::kMuted, box.x + inset, box.y,
                  box.height, hintClip);
    }
    // The current entry carries a tick as well as its colour.
    if (chosen)
      DrawCheck(surface_, {box.x + box.width - inset - mark, box.y + (box.height - mark) / 2, mark, mark},
                theme::kPrimaryText);
  }
  if (openList_->count() > openList_->visibleRows()) {
    const int width = Px(kScrollbarWidth);
    const double share = static_cast<double>(openList_->visibleRows()) / openList_->count();
    const int thumb = std::max(Px(kScrollbarMinThumb), static_cast<int>(std::lround(vp.height * share)));
    const double at = openList_->MaxScroll() > 0 ? openList_->scroll() / openList_->MaxScroll() : 0;
    const int top = vp.y + static_cast<int>(std::lround(at * (vp.height - thumb)));
    BlendRoundedBox(surface_, {vp.x + vp.width - width - Px(2), top, width, thumb}, width / 2, {0xE6, 0xED, 0xF3, 160});
  }
}

void Renderer::DrawSpinner(PixelRect card) {
  // Dots around a ring, fading behind the leading one, which moves on every few pictures.
  const double turn = static_cast<double>(frames_) / 4.0;
  const int cx = card.x + card.width / 2;
  const int cy = card.y + card.height / 2;
  const double ring = card.width * 0.28;
  const int dot = std::max(2, Px(5));
  const int lead = static_cast<int>(std::floor(turn * kSpinnerDots)) % static_cast<int>(kSpinnerDots);
  for (int i = 0; i < static_cast<int>(kSpinnerDots); ++i) {
    const double a = 2 * std::numbers::pi * i / kSpinnerDots;
    // Adding the count before the remainder keeps the age from going negative: lead 1 and dot 6
    // give (1 - 6 + 8) % 8 = 3. The alpha falls by 26 per step, from 255 to 73 at age 7, so even
    // the oldest dot stays visible.
    const int age = (lead - i + static_cast<int>(kSpinnerDots)) % static_cast<int>(kSpinnerDots);
    Rgba c = theme::kPrimary;
    c.a = static_cast<Uint8>(255 - age * 26);
    // Sine for x and minus cosine for y put dot 0 at the top and let the numbers run clockwise, as
    // y grows downwards.
    const int x = cx + static_cast<int>(std::lround(ring * std::sin(a)));
    const int y = cy - static_cast<int>(std::lround(ring * std::cos(a)));
    BlendBox(surface_, {x - dot, y - dot, 2 * dot, 2 * dot}, c);
  }
}

void Renderer::DrawPopupScrollbar(const PopupPanel& panel) {
  if (panel.maxScroll <= 0) return;
  // A thin bar at the card's right edge beside the part that scrolls: its thumb is the share
  // of the content in view, where that share is.
  const PixelRect track{panel.box.x + panel.box.width - Px(8), panel.viewport.y, Px(3), panel.viewport.height};
  const double shown = static_cast<double>(track.height) / (track.height + panel.maxScroll);
  const int thumb = std::max(Px(24), static_cast<int>(std::lround(track.height * shown)));
  const int y = track.y + static_cast<int>(
                              std::lround(static_cast<double>(track.height - thumb) * panel.scroll / panel.maxScroll));
  FillRoundedBox(surface_, {track.x, y, track.width, thumb}, track.width / 2, theme::kMuted);
}

int Renderer::LabelLines(const UiRow& row, const ui::Text& text) const {
  if (!row.placed) return 0;
  return std::max(1, row.box.height / TextLayout::LineHeight(layout_.TextPixels(text.fontSize)));
}

void Renderer::DrawText(const ui::Text& text, PixelRect box, int maxLines, TextLayout::Align align, PixelRect clip) {
  if (text.text.empty() || box.width <= 0) return;
  TextLayout& lines = texts_.For(&text, text.text, layout_.TextPixels(text.fontSize), box.width, maxLines);
  lines.Draw(fonts_, surface_, Rgba::From(text.color), box, align, clip);
}

void Renderer::DrawRow(const UiRow& row, bool overMap) {
  Component* c = row.component.Get();
  GameObject* object = row.object.Get();
  if (!c || !object) return;
  const PixelRect box = row.box;
  const auto within = [&row](PixelRect r) { return Intersect(r, row.clip); };
  const PixelRect inner = within({box.x + 2, box.y, std::max(0, box.width - 4), box.height});
  const int inset = Px(kTextInset);
  switch (row.kind) {
    case RowKind::Label: {
      // Labels a builder placed sit on a sheet or card of their own; others get a wash.
      if (overMap && !row.placed) BlendBox(surface_, within(box), theme::kOverPicture);
      const auto* text = static_cast<ui::Text*>(c);
      DrawText(*text, box, LabelLines(row, *text), TextLayout::Align::Start, within(box));
      break;
    }
    case RowKind::Field: {
      auto* field = static_cast<ui::InputField*>(c);
      const bool focused = focus_.Get() == field;
      FieldBox(surface_, box, Px(theme::kFieldRadius), focused ? Px(theme::kFocusEdge) : 1,
               focused ? theme::kPrimary : theme::kFieldEdge, StateFill(*object, theme::kFieldFill));
      ui::Text* placeholder = field->placeholder.Get();
      const int px = Px(static_cast<float>(UiLayout::FontPixels(placeholder ? placeholder->fontSize : theme::kBody)));
      if (field->text().empty()) {
        if (placeholder && placeholder->enabled())
          fonts_.Draw(surface_, placeholder->text, px, Rgba::From(placeholder->color), box.x + inset, box.y, box.height,
                      inner);
      } else {
        fonts_.Draw(surface_, field->DisplayText(), px, theme::kOnSurface, box.x + inset, box.y, box.height, inner);
      }
      if (focused) {  // the caret, where typing goes
        const int at = field->text().empty() && field->composing.empty()
                           ? 0
                           : fonts_.CaretX(field->DisplayText(), px, field->DisplayCaret());
        FillBox(surface_, {box.x + inset + at, box.y + (box.height - px) / 2, Px(theme::kFocusEdge), px},
                theme::kPrimary);
      }
      break;
    }
    case RowKind::Button: {
      // A button's own picture, when it has one, gives its fill: a clear one is a text button,
      // a surface-coloured one a secondary button; without one it is the primary action.
      auto* button = static_cast<ui::Button*>(c);
      const ui::Image* face = object->GetComponent<ui::Image>();
      Rgba fill = theme::kPrimary;
      if (face && face->enabled()) fill = Rgba::From(face->color);
      if (button->interactable) fill = StateFill(*object, fill);
      if (fill.a > 0) BlendRoundedBox(surface_, box, Px(theme::kButtonRadius), fill);
      DrawFocusRing(*button, box);
      if (ui::Text* label = row.label.Get(); label && label->enabled())
        DrawText(*label, {box.x + inset, box.y, std::max(0, box.width - 2 * inset), box.height}, 1,
                 TextLayout::Align::Centre, inner);
      break;
    }
    case RowKind::Toggle: {
      auto* toggle = static_cast<ui::Toggle*>(c);
      if (overMap && !row.placed) BlendBox(surface_, within(box), theme::kOverPicture);
      const int side = Px(kToggleBox);
      const PixelRect check{box.x, box.y + (box.height - side) / 2, side, side};
      if (toggle->isOn()) {
        FillRoundedBox(surface_, check, Px(4), StateFill(*object, theme::kPrimary));
        DrawCheck(surface_, check, theme::kOnPrimary);
      } else {
        FieldBox(surface_, check, Px(4), 1, theme::kMuted, StateFill(*object, theme::kFieldFill));
      }
      DrawFocusRing(*toggle, box);
      const PixelRect after{check.x + side, box.y, std::max(0, box.width - side), box.height};
      if (ui::Text* label = row.label.Get()) {
        if (label->enabled())
          DrawText(*label, {after.x + inset, after.y, std::max(0, after.width - inset), after.height}, 1,
                   TextLayout::Align::Start, within(after));
      } else {
        fonts_.Draw(surface_, object->name(), Px(theme::kLabel), theme::kOnSurface, after.x + inset, box.y, box.height,
                    within(after));
      }
      break;
    }
    case RowKind::Dropdown: {
      FieldBox(surface_, box, Px(theme::kFieldRadius), 1, theme::kFieldEdge, StateFill(*object, theme::kFieldFill));
      DrawFocusRing(*c, box);
      const int arrow = Px(8);
      const PixelRect textClip{inner.x, inner.y, std::max(0, inner.width - 4 * arrow), inner.height};
      if (ui::Text* caption = row.label.Get(); caption && caption->enabled())
        DrawText(*caption, {box.x + inset, box.y, std::max(0, textClip.x + textClip.width - box.x - inset), box.height},
                 1, TextLayout::Align::Start, textClip);
      DrawDownTriangle(surface_, box.x + box.width - 2 * arrow - Px(4), box.y + box.height / 2, arrow,
                       theme::kOnSurface);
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
    // A plain image is a coloured box, as on the device; a placed opaque one is a card or
    // sheet, with the theme's rounded corners.
    PixelRect box = row.box;
    box.width = static_cast<int>(std::lround(box.width * fill));
    // A sheet or a wash against the screen's edge runs on under the status or gesture bar
    // there, as the screen's ground does, so no strip of what is behind shows beyond it.
    if (row.placed && fill >= 1 && row.clip == PixelRect{0, 0, width_, height_})
      box = ToSurfaceEdges(box, tint.a == 255 ? Px(theme::kCardRadius) : 0);
    if (row.placed && tint.a == 255 && fill >= 1)
      FillRoundedBox(surface_, box, Px(theme::kCardRadius), tint);
    else
      BlendBox(surface_, Intersect(box, row.clip), tint);
    return;
  }
  SDL_Rect from = SpriteSource(*picture, *image->sprite);
  const double scale =
      std::min(static_cast<double>(row.box.width) / from.w, static_cast<double>(row.box.height) / from.h);
  const int w = std::max(1, static_cast<int>(std::lround(from.w * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(from.h * scale)));
  SDL_Rect to{row.box.x + (row.box.width - w) / 2, row.box.y + (row.box.height - h) / 2, w, h};
  // A partly filled image shows its left part.
  from.w = std::max(0, static_cast<int>(std::lround(from.w * fill)));
  to.w = std::max(0, static_cast<int>(std::lround(w * fill)));
  if (from.w == 0 || to.w == 0) return;
  Blit(picture, from, to, tint);
}

// Colour and alpha factors are stored in the picture, which textures_ can hand out again, also to
// the map's icons that are drawn without setting any; hence the reset to 255 at the end. The
// rectangles are taken by value because SDL_BlitScaled writes the clipped area back into the
// target one.
void Renderer::Blit(SDL_Surface* picture, SDL_Rect from, SDL_Rect to, Rgba tint) {
  SDL_SetSurfaceColorMod(picture, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(picture, tint.a);
  SDL_BlitScaled(picture, &from, surface_, &to);
  SDL_SetSurfaceColorMod(picture, 255, 255, 255);
  SDL_SetSurfaceAlphaMod(picture, 255);
}

void Renderer::DrawCameraView(const SceneView& view) {
  FillBox(surface_, {0, 0, width_, height_}, kNoCameraPicture);
  if (ui::Image* picture = view.cameraPicture.Get();
      picture && picture->gameObject().activeInHierarchy() && picture->enabled() && picture->sprite) {
    if (SDL_Surface* frame = textures_.Get(picture->sprite->texture))
      Blit(frame, CoverSource(SpriteSource(*frame, *picture->sprite), width_, height_), {0, 0, width_, height_},
           Rgba::From(picture->color));
  }
  const Engine& engine = view.gameObject().engine();
  const Camera* camera = Camera::main(engine);
  if (!camera) return;
  Projection p;
  p.eye = camera->transform().position();
  p.forward = camera->forward();
  p.right = camera->right();
  p.up = camera->up();
  p.tanHalf = std::tan(camera->fieldOfView * std::numbers::pi / 360.0);
  p.near = camera->nearClipPlane;
  p.far = camera->farClipPlane;
  p.width = width_;
  p.height = height_;

  struct Shown {
    const SpriteRenderer* renderer;
    double x, y, depth;
  };
  std::vector<Shown> shown;
  for (SpriteRenderer* renderer : engine.FindObjectsOfType<SpriteRenderer>()) {
    if (!renderer->enabled()) continue;
    double x = 0, y = 0, depth = 0;
    if (p.Project(renderer->transform().position(), x, y, depth)) shown.push_back({renderer, x, y, depth});
  }
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.depth > b.depth; });

  for (const Shown& s : shown) {
    const GameObject& object = s.renderer->gameObject();
    // Glows sit behind the sprite they belong to.
    for (const Halo* halo : object.GetComponentsInChildren<Halo>()) {
      if (!halo->enabled()) continue;
      double hx = 0, hy = 0, hd = 0;
      if (!p.Project(halo->transform().position(), hx, hy, hd)) continue;
      const int radius = static_cast<int>(std::lround(halo->size * p.PixelsPerUnit(hd)));
      BlendSoftDisc(surface_, static_cast<int>(std::lround(hx)), static_cast<int>(std::lround(hy)),
                    std::min(radius, 4 * height_), Rgba::From(halo->color));
    }
    const Vec3 scale = object.transform().lossyScale();
    const double ppu = p.PixelsPerUnit(s.depth);
    const Sprite* sprite = s.renderer->sprite.get();
    SDL_Surface* picture = sprite ? textures_.Get(sprite->texture) : nullptr;
    if (!picture) {
      const int radius = static_cast<int>(std::lround(0.5 * std::abs(scale.y) * ppu));
      FillDisc(surface_, static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)),
               std::clamp(radius, 1, 4 * height_), kBareSprite);
      continue;
    }
    const SDL_Rect from = SpriteSource(*picture, *sprite);
    const double unitsPerPixel = sprite->pixelsPerUnit > 0 ? 1.0 / sprite->pixelsPerUnit : 0.01;
    const double w = from.w * unitsPerPixel * std::abs(scale.x) * ppu;
    const double h = from.h * unitsPerPixel * std::abs(scale.y) * ppu;
    if (w < 1 || h < 1 || w > 8.0 * width_ || h > 8.0 * height_) continue;
    const SDL_Rect to{static_cast<int>(std::lround(s.x - w * sprite->pivot.x)),
                      static_cast<int>(std::lround(s.y - h * (1 - sprite->pivot.y))), static_cast<int>(std::lround(w)),
                      static_cast<int>(std::lround(h))};
    Blit(picture, from, to, Rgba::From(s.renderer->color));
  }
}

Texture Renderer::ToTexture() const {
  Texture t;
  if (!surface_) return t;
  t.width = width_;
  t.height = height_;
  // Four bytes per pixel with no padding between rows, so 2 by 3 pixels take 24 bytes. Widening
  // before multiplying keeps large sizes from overflowing int.
  t.rgba.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  // The surface's pitch may be larger than its row of pixels, hence the separate pitches. RGBA32
  // means bytes in the order red, green, blue, alpha on any machine, and as the surface has no
  // alpha channel the copy comes out opaque.
  SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels, surface_->pitch,
                    SDL_PIXELFORMAT_RGBA32, t.rgba.data(), width_ * 4);
  return t;
}

}  // namespace platform::render
