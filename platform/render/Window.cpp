#include "platform/render/Window.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Input.h"
#include "platform/gallery/Gallery.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/Theme.h"
#include "platform/render/UiActions.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

namespace {
// SDL numbers the buttons left 1, middle 2, right 3; the input layer left 0, right 1, middle 2.
int InputButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

// SDL's drivers that open "windows" nobody sees.
bool ShowsNothing(const char* driver) {
  return SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0 ||
         SDL_strcasecmp(driver, "evdev") == 0;
}

// SDL_VIDEODRIVER (a hint or the environment) may name several drivers, comma-separated.
bool Requested(const char* driver) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hint) return false;
  std::string names = hint;
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t comma = std::min(names.find(',', start), names.size());
    if (SDL_strcasecmp(names.substr(start, comma - start).c_str(), driver) == 0) return true;
    start = comma + 1;
  }
  return false;
}
// The whole text as a number from 0 to `most`, else nothing.
bool ReadCount(std::string_view text, int most, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end && value >= 0 && value <= most;
}

// `text` cut at each `separator` into exactly `count` numbers from 0 to `most`.
bool ReadCounts(std::string_view text, char separator, int most, std::vector<int>& values) {
  values.clear();
  for (std::size_t start = 0;;) {
    const std::size_t cut = std::min(text.find(separator, start), text.size());
    int value = 0;
    if (!ReadCount(text.substr(start, cut - start), most, value)) return false;
    values.push_back(value);
    if (cut == text.size()) return true;
    start = cut + 1;
  }
}
}  // namespace

Result<ScreenShape> ScreenShape::Parse(const std::string& screen, const std::string& safeArea) {
  // Far past any screen, and small enough that no product of them overflows.
  constexpr int kMostPoints = 16384;
  ScreenShape shape;
  std::vector<int> n;
  if (screen == "phone") {
    shape = {kPhoneWidth, kPhoneHeight, kPhoneSafeArea};
  } else if (screen != "desktop" && !screen.empty()) {
    if (!ReadCounts(screen, 'x', kMostPoints, n) || n.size() != 2 || n[0] == 0 || n[1] == 0)
      return Failure("--screen takes desktop, phone or WIDTHxHEIGHT in points (such as 360x720), not '" + screen + "'");
    shape.width = n[0];
    shape.height = n[1];
  }
  if (!safeArea.empty()) {
    if (!ReadCounts(safeArea, ',', kMostPoints, n) || n.size() != 4)
      return Failure("--safe-area takes TOP,RIGHT,BOTTOM,LEFT in points (such as 32,0,24,0), not '" + safeArea + "'");
    shape.safeArea = {n[0], n[1], n[2], n[3]};
  }
  if (shape.safeArea.left + shape.safeArea.right >= shape.width ||
      shape.safeArea.top + shape.safeArea.bottom >= shape.height)
    return Failure("--safe-area " + safeArea + " leaves nothing of a " + std::to_string(shape.width) + "x" +
                   std::to_string(shape.height) + " screen");
  return shape;
}

Window::~Window() { Close(); }

Result<void> Window::Open(const std::string& title, int width, int height) {
  if (window_) return {};
  if (width <= 0 || height <= 0)
    return Failure("window: a size of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be shown");
  // The picture is drawn in software; shown through an OpenGL texture (SDL's default where GL
  // exists) it would load the GL driver for nothing, on X with Mesa's software rasteriser some
  // hundred megabytes. The display's own framebuffer shows it as it is. SDL_FRAMEBUFFER_ACCELERATION
  // in the environment still chooses otherwise. Wayland has no such framebuffer: there the
  // picture goes through a texture of SDL's renderer (below).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A finger's own events drive the map and its taps come as SDL's mouse events made from it
  // (SDL_TOUCH_MOUSEID, told apart below), so a touch never counts twice. Named here so that a
  // changed default cannot turn the taps off.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // A click that brings the keyboard to the window acts as well, as on the rest of the
  // desktop; SDL would drop any click within 10 ms of the window gaining focus, so the first
  // tap on a button after switching windows did nothing.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return Failure(std::string("window: no display (") + SDL_GetError() + ")");
  videoStarted_ = true;
  // Finding no display, SDL falls back to a driver that shows nothing: a window there would
  // run unseen. Those drivers count only when named in SDL_VIDEODRIVER.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && ShowsNothing(driver) && !Requested(driver)) {
    Close();
    return Failure(std::string("window: no display to show a window on (SDL found only its \"") + driver +
                   "\" video driver; is DISPLAY or WAYLAND_DISPLAY set to a display that runs?)");
  }
  // Resizable, so that a phone's shell can give it the whole screen; the picture follows.
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
  if (!window_) {
    Failure failure(std::string("window: cannot open (") + SDL_GetError() + ")");
    Close();
    return failure;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && SDL_strcasecmp(driver, "wayland") == 0) {
    presenter_ = SDL_CreateRenderer(window_, -1, 0);
    if (!presenter_) {
      Failure failure(std::string("window: cannot draw on the Wayland display (") + SDL_GetError() + ")");
      Close();
      return failure;
    }
  }
  renderer_ = std::make_unique<Renderer>(width, height);
  Input::SetScreenSize(width, height);
  FollowWindowSize();
  closed_ = false;
  // A picture file dropped on the window is a photo chosen.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  device::Device::Current().screen.ApplyToWindow();
  return {};
}

void Window::SetSafeArea(Insets points) {
  safePoints_ = points;
  if (window_) FollowWindowSize();
}

void Window::FollowWindowSize() {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return;
  if (pw != renderer_->width() || ph != renderer_->height()) {
    // A new picture of the new size; what the keyboard was on stays on it.
    auto resized = std::make_unique<Renderer>(pw, ph);
    resized->SetFocus(renderer_->focus());
    resized->SetFocusedControl(renderer_->focusedControl());
    renderer_ = std::move(resized);
    Input::SetScreenSize(pw, ph);
    if (frame_) SDL_DestroyTexture(frame_);
    frame_ = nullptr;
  }
  // Points to pixels: each inset grows with the screen's scale, rounded outwards.
  const auto px = [](int points, int pixels, int pointsAcross) {
    return static_cast<int>(std::ceil(static_cast<double>(std::max(0, points)) * pixels / pointsAcross));
  };
  renderer_->layout().SetSafeArea({px(safePoints_.top, ph, wh), px(safePoints_.right, pw, ww),
                                   px(safePoints_.bottom, ph, wh), px(safePoints_.left, pw, ww)});
}

void Window::Close() {
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  if (presenter_) SDL_DestroyRenderer(presenter_);
  presenter_ = nullptr;
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
  }
  renderer_.reset();
  pressed_.Reset();
  list_.Close();
  drag_ = {};
  listFingers_.clear();
}

void Window::ToPicture(int wx, int wy, int& x, int& y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  x = ww > 0 ? static_cast<int>(static_cast<long long>(wx) * renderer_->width() / ww) : wx;
  y = wh > 0 ? static_cast<int>(static_cast<long long>(wy) * renderer_->height() / wh) : wy;
}

void Window::FeedMouse(int x, int y) {
  // The input layer counts from the bottom left.
  Input::SetMousePosition({static_cast<float>(x), static_cast<float>(renderer_->height() - 1 - y)});
}

void Window::Focus(ui::InputField* field) {
  renderer_->SetFocusedControl(nullptr);
  if (field == renderer_->focus()) return;
  if (ui::InputField* old = renderer_->focus()) old->composing.clear();
  renderer_->SetFocus(field);
  if (field || list_.isOpen())
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void Window::FocusRow(const UiRow* row) {
  Component* c = row ? row->component.Get() : nullptr;
  if (c && row->kind == RowKind::Field) {
    Focus(static_cast<ui::InputField*>(c));
  } else {
    Focus(nullptr);
    if (c && row->kind != RowKind::Label && row->kind != RowKind::Image) renderer_->SetFocusedControl(c);
  }
  // A row scrolled out of its list's view is brought into it.
  const UiLayout& layout = renderer_->layout();
  const ScrollView* view = layout.ScrollViewOf(row);
  ui::ScrollRect* list = view ? view->list.Get() : nullptr;
  if (!list || layout.scale() <= 0) return;
  const PixelRect box = row->box;
  const PixelRect vp = view->viewport;
  if (box.y < vp.y)
    list->ScrollBy(static_cast<float>(vp.y - box.y) / layout.scale());
  else if (box.y + box.height > vp.y + vp.height)
    list->ScrollBy(-static_cast<float>(box.y + box.height - vp.y - vp.height) / layout.scale());
}

void Window::OpenList(ui::Dropdown& dropdown) {
  if (!list_.Open(dropdown)) return;
  Focus(nullptr);
  renderer_->SetFocusedControl(&dropdown);
  SDL_StartTextInput();  // typed letters jump through the entries
}

void Window::CloseList() {
  list_.Close();
  if (!renderer_->focus()) SDL_StopTextInput();
}

bool Window::ListKey(const SDL_KeyboardEvent& k) {
  if (!list_.isOpen()) return false;
  using ListKeyCode = ui::DropdownList::Key;
  switch (k.keysym.sym) {
    case SDLK_UP:
      return list_.Press(ListKeyCode::Up);
    case SDLK_DOWN:
      return list_.Press(ListKeyCode::Down);
    case SDLK_PAGEUP:
      return list_.Press(ListKeyCode::PageUp);
    case SDLK_PAGEDOWN:
      return list_.Press(ListKeyCode::PageDown);
    case SDLK_HOME:
      return list_.Press(ListKeyCode::Home);
    case SDLK_END:
      return list_.Press(ListKeyCode::End);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: {
      if (k.repeat) return true;
      // The drop-down keeps the keyboard after its choice.
      Weak<ui::Dropdown> chosen(list_.dropdown());
      list_.Press(ListKeyCode::Pick);
      CloseList();
      if (ui::Dropdown* d = chosen.Get()) renderer_->SetFocusedControl(d);
      return true;
    }
    case SDLK_ESCAPE:
      CloseList();
      return true;
    case SDLK_TAB:
      CloseList();
      return false;  // and Tab moves on
    default:
      return true;  // letters come as text
  }
}

void Window::PageList(bool down) {
  const UiLayout& layout = renderer_->layout();
  const ScrollView* view = layout.ScrollViewAt(mouseX_, mouseY_);
  if (!view) {
    const Component* focused = renderer_->focus();
    if (!focused) focused = renderer_->focusedControl();
    view = layout.ScrollViewOf(RowOfComponent(layout, focused));
  }
  ui::ScrollRect* list = view ? view->list.Get() : nullptr;
  if (!list || layout.scale() <= 0) return;
  // A page is the viewport less a row's worth, so the last row seen stays in sight.
  const float page = std::max(kWheelUnits / 3, static_cast<float>(view->viewport.height) / layout.scale() - 48);
  list->ScrollBy(down ? -page : page);
}

void Window::Key(const SDL_KeyboardEvent& k) {
  ui::InputField* field = renderer_->focus();
  // While an input method composes, the keys are its own.
  if (field && !field->composing.empty()) return;
  if (ListKey(k)) return;
  const UiLayout& layout = renderer_->layout();
  Component* control = renderer_->focusedControl();
  switch (k.keysym.sym) {
    case SDLK_TAB: {
      const Component* current = field;
      if (!current) current = control;
      FocusRow(NextInFocusOrder(layout, current, (k.keysym.mod & KMOD_SHIFT) != 0));
      return;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      if (k.repeat) return;
      if (auto* button = dynamic_cast<ui::Button*>(control)) {
        button->Press();
        return;
      }
      if (auto* dropdown = dynamic_cast<ui::Dropdown*>(control)) return OpenList(*dropdown);
      Weak<ui::Button> pressLater(DefaultButton(layout, field ? static_cast<Component*>(field) : control));
      if (field) {
        Focus(nullptr);
        field->onEndEdit.Invoke(field->text());
      }
      if (ui::Button* button = pressLater.Get()) button->Press();
      return;
    }
    case SDLK_SPACE:
      if (k.repeat || field) return;  // in a field a space is typed
      if (auto* button = dynamic_cast<ui::Button*>(control)) {
        button->Press();
      } else if (auto* toggle = dynamic_cast<ui::Toggle*>(control)) {
        if (toggle->interactable && toggle->IsActiveAndEnabled()) toggle->SetIsOn(!toggle->isOn());
      } else if (auto* dropdown = dynamic_cast<ui::Dropdown*>(control)) {
        OpenList(*dropdown);
      }
      return;
    case SDLK_ESCAPE: {
      if (k.repeat) return;
      if (TopPopup(layout)) {
        Focus(nullptr);
        DismissTopPopup(layout, false);
        return;
      }
      const Component* near = field ? static_cast<const Component*>(field) : control;
      Focus(nullptr);
      Cancel(layout, near);
      return;
    }
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
      // A popup in front pages its message; else the list under the pointer or the focus.
      const int page = layout.FrontPopupPage();
      if (renderer_->layout().ScrollFrontPopup(k.keysym.sym == SDLK_PAGEDOWN ? page : -page)) return;
      PageList(k.keysym.sym == SDLK_PAGEDOWN);
      return;
    }
    default:
      break;
  }
  if (!field) return;
  switch (k.keysym.sym) {
    case SDLK_BACKSPACE:
      return Backspace(*field);
    case SDLK_DELETE:
      return DeleteForward(*field);
    case SDLK_LEFT:
      return MoveCaret(*field, CaretMove::Back);
    case SDLK_RIGHT:
      return MoveCaret(*field, CaretMove::Forward);
    case SDLK_HOME:
      return MoveCaret(*field, CaretMove::Start);
    case SDLK_END:
      return MoveCaret(*field, CaretMove::End);
    default:
      return;
  }
}

void Window::Click(int x, int y) {
  const UiRow* row = renderer_->layout().RowAt(x, y);
  GameObject* pressed = pressed_.Get();
  pressed_.Reset();
  // A click is a press and release on the same element, as a tap on a phone.
  if (!row || !pressed || row->object.Get() != pressed) {
    Focus(nullptr);
    return;
  }
  if (row->kind == RowKind::Dropdown) {
    if (auto* dropdown = static_cast<ui::Dropdown*>(row->component.Get())) OpenList(*dropdown);
    return;
  }
  Focus(ClickRow(*row));
}

ui::ScrollRect* Window::ListAt(int x, int y) const {
  const UiLayout& layout = renderer_->layout();
  if (const ScrollView* view = layout.ScrollViewAt(x, y)) return view->list.Get();
  const UiRow* row = layout.RowAt(x, y);
  GameObject* under = row ? row->object.Get() : nullptr;
  for (Transform* t = under ? &under->transform() : nullptr; t; t = t->parent())
    if (auto* list = t->gameObject().GetComponent<ui::ScrollRect>(); list && list->IsActiveAndEnabled()) return list;
  return nullptr;
}

void Window::MouseDown(int x, int y, bool fromTouch) {
  const UiLayout& layout = renderer_->layout();
  pressed_.Reset();
  swallowClick_ = pressOnScrim_ = popupDrag_ = false;
  drag_ = {};
  if (list_.isOpen()) {
    const DropdownOverlay overlay = PlaceDropdownList(layout, list_);
    if (overlay.shown && overlay.card.Contains(x, y)) {
      drag_.active = drag_.optionList = true;
      drag_.startY = drag_.lastY = y;
      return;
    }
    // A press beside the open list only closes it; the drop-down's own box too.
    CloseList();
    swallowClick_ = true;
    return;
  }
  if (!layout.popups().empty() && !layout.popups().back().box.Contains(x, y)) {
    pressOnScrim_ = true;
    return;
  }
  const UiRow* row = layout.RowAt(x, y);
  pressed_ = row ? row->object.Get() : nullptr;
  if (ui::ScrollRect* list = ListAt(x, y)) {
    // On a list the press is the list's: a drag scrolls it, a tap acts on the row.
    drag_.active = true;
    drag_.list = list;
    drag_.startY = drag_.lastY = y;
    list->StopGlide();
    return;
  }
  const bool offControls = row == nullptr || row->kind == RowKind::Label;
  if (!layout.popups().empty()) {
    // Over a popup a press off its controls drags the popup's message, never the map behind.
    popupDrag_ = offControls;
    popupDragY_ = y;
    return;
  }
  // Off the controls the mouse is a finger on what lies behind them (the map).
  if (!fromTouch && offControls) PointerDown(x, y, (SDL_GetModState() & KMOD_CTRL) != 0);
}

void Window::MouseMoved(int x, int y, Uint32 timestamp) {
  mouseX_ = x;
  mouseY_ = y;
  const UiLayout& layout = renderer_->layout();
  const DropdownOverlay overlay = list_.isOpen() ? PlaceDropdownList(layout, list_) : DropdownOverlay{};
  if (overlay.shown && overlay.card.Contains(x, y)) {
    hovered_.Reset();
    if (!drag_.moving) list_.Highlight(overlay.EntryAt(list_, x, y));
  } else {
    const UiRow* row = layout.RowAt(x, y);
    hovered_ = row && row->kind != RowKind::Label && row->kind != RowKind::Image ? row->object.Get() : nullptr;
  }
  if (!drag_.active) return;
  if (!drag_.moving && std::abs(y - drag_.startY) >= std::max(1, layout.Scaled(kDragSlop))) {
    drag_.moving = true;
    pressed_.Reset();  // a drag is no tap
    drag_.lastY = y;
    drag_.lastTime = timestamp;
    return;
  }
  if (!drag_.moving || layout.scale() <= 0) return;
  const int dy = y - drag_.lastY;
  drag_.lastY = y;
  if (drag_.optionList) {
    if (overlay.shown) list_.ScrollRows(-static_cast<float>(dy) / static_cast<float>(overlay.rowHeight));
    return;
  }
  ui::ScrollRect* list = drag_.list.Get();
  if (!list) return;
  const float units = static_cast<float>(dy) / layout.scale();
  const float before = list->verticalNormalizedPosition();
  list->DragUnits(units);
  const float moved = list->verticalNormalizedPosition() - before;
  const Uint32 dt = timestamp - drag_.lastTime;
  drag_.lastTime = timestamp;
  if (dt > 0) drag_.velocity = 0.6f * (moved * 1000.0f / static_cast<float>(dt)) + 0.4f * drag_.velocity;
}

void Window::MouseUp(int x, int y, Uint32 timestamp) {
  const ListDrag drag = drag_;
  drag_ = {};
  if (drag.active && drag.optionList) {
    if (!drag.moving) {
      const int index = PlaceDropdownList(renderer_->layout(), list_).EntryAt(list_, x, y);
      if (index >= 0) {
        Weak<ui::Dropdown> chosen(list_.dropdown());
        list_.Pick(index);
        CloseList();
        if (ui::Dropdown* d = chosen.Get()) renderer_->SetFocusedControl(d);
      }
    }
    return;
  }
  if (drag.active && drag.moving) {
    pressed_.Reset();
    const bool resting = timestamp - drag.lastTime > kGlideRest;
    if (ui::ScrollRect* list = drag.list.Get()) list->EndDrag(resting ? 0 : drag.velocity);
    return;
  }
  if (swallowClick_) {
    swallowClick_ = false;
    pressed_.Reset();
    return;
  }
  if (pressOnScrim_) {
    pressOnScrim_ = false;
    const UiLayout& layout = renderer_->layout();
    // A tap on the dimmed screen: pressed and released beside the popup.
    if (!layout.popups().empty() && !layout.popups().back().box.Contains(x, y)) {
      Focus(nullptr);
      DismissTopPopup(layout, true);
    }
    return;
  }
  Click(x, y);
}

bool Window::Wheel(int x, int y, float notches) {
  const UiLayout& layout = renderer_->layout();
  if (list_.isOpen()) {
    const DropdownOverlay overlay = PlaceDropdownList(layout, list_);
    // The open list takes the wheel; beside it the wheel does nothing while it is open.
    if (overlay.shown && overlay.card.Contains(x, y)) list_.ScrollRows(-notches * kWheelListRows);
    return true;
  }
  if (ui::ScrollRect* list = ListAt(x, y)) {
    // Within the list a notch moves a fixed distance; at an end it pulls past it, and the
    // list springs back once the wheel has stopped for a frame.
    if (list->ScrollBy(kWheelUnits * notches)) {
      list->DragUnits(kWheelUnits * notches);
      wheeled_ = list;
    }
    return true;
  }
  if (const auto& popups = renderer_->layout().popups(); !popups.empty()) {
    // Over a popup the wheel scrolls its message; its overlay keeps the wheel from what is behind.
    const int step = static_cast<int>(
        std::lround(3.0f * static_cast<float>(UiLayout::LineHeight(theme::kBody)) * renderer_->layout().scale()));
    if (popups.back().box.Contains(x, y))
      renderer_->layout().ScrollFrontPopup(static_cast<int>(std::lround(-notches * static_cast<float>(step))));
    return true;
  }
  if (pointerDown_) return false;  // a finger is down already: no second gesture over it
  // Two fingers go down around the pointer this frame and move apart (up) or together (down)
  // in the next, as a pinch does.
  if (!wheelPinch_.active) {
    wheelPinch_ = {true, {static_cast<float>(x), static_cast<float>(y)}, kPinchSpread, 0, true};
    const Vec2 c = wheelPinch_.centre;
    Input::BeginTouch(kPointerFinger, TouchPoint(c.x - kPinchSpread, c.y));
    Input::BeginTouch(kMirrorFinger, TouchPoint(c.x + kPinchSpread, c.y));
  }
  wheelPinch_.pending += notches;
  return false;
}

void Window::StepWheelPinch(bool turnedThisFrame) {
  if (!wheelPinch_.active) return;
  if (wheelPinch_.fresh) {
    wheelPinch_.fresh = false;
    return;
  }
  if (wheelPinch_.pending != 0) {
    wheelPinch_.spread = std::clamp(wheelPinch_.spread * (1 + 0.25f * wheelPinch_.pending), 8.0f, 2000.0f);
    wheelPinch_.pending = 0;
    const Vec2 c = wheelPinch_.centre;
    Input::MoveTouch(kPointerFinger, TouchPoint(c.x - wheelPinch_.spread, c.y));
    Input::MoveTouch(kMirrorFinger, TouchPoint(c.x + wheelPinch_.spread, c.y));
  } else if (!turnedThisFrame) {
    Input::EndTouch(kPointerFinger);
    Input::EndTouch(kMirrorFinger);
    wheelPinch_.active = false;
  }
}

Vec2 Window::TouchPoint(float x, float y) const { return {x, static_cast<float>(renderer_->height() - 1) - y}; }

void Window::PointerDown(int x, int y, bool mirrored) {
  if (pointerDown_ || wheelPinch_.active) return;
  pointerDown_ = true;
  mirrored_ = mirrored;
  pointerAnchor_ = {static_cast<float>(x), static_cast<float>(y)};
  if (mirrored_) {
    // The two fingers start a little apart on either side of the press point.
    Input::BeginTouch(kPointerFinger, TouchPoint(pointerAnchor_.x + kPinchSpread, pointerAnchor_.y));
    Input::BeginTouch(kMirrorFinger, TouchPoint(pointerAnchor_.x - kPinchSpread, pointerAnchor_.y));
  } else {
    Input::BeginTouch(kPointerFinger, TouchPoint(pointerAnchor_.x, pointerAnchor_.y));
  }
}

void Window::PointerMoved(int x, int y) {
  if (!pointerDown_) return;
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  if (mirrored_) {
    // The fingers lie on the line from the press point to the pointer, one on each side, so
    // moving away from the press point spreads them and moving back closes them.
    const float dx = fx - pointerAnchor_.x;
    const float dy = fy - pointerAnchor_.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float scale = length < 1 ? 0 : 1 + kPinchSpread / length;
    const float ox = length < 1 ? kPinchSpread : dx * scale;
    const float oy = length < 1 ? 0 : dy * scale;
    Input::MoveTouch(kPointerFinger, TouchPoint(pointerAnchor_.x + ox, pointerAnchor_.y + oy));
    Input::MoveTouch(kMirrorFinger, TouchPoint(pointerAnchor_.x - ox, pointerAnchor_.y - oy));
  } else {
    Input::MoveTouch(kPointerFinger, TouchPoint(fx, fy));
  }
}

void Window::PointerUp() {
  if (!pointerDown_) return;
  Input::EndTouch(kPointerFinger);
  if (mirrored_) Input::EndTouch(kMirrorFinger);
  pointerDown_ = false;
}

bool Window::PumpEvents() {
  if (!window_) return false;
  bool wheeled = false;
  bool pinched = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_MOUSEWHEEL: {
        int x, y;
        ToPicture(e.wheel.mouseX, e.wheel.mouseY, x, y);
        const float notches = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        if (Wheel(x, y, notches)) {
          wheeled = true;
        } else {
          pinched = true;
        }
        break;
      }
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) hovered_.Reset();  // the pointer is over nothing of ours
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) FollowWindowSize();
        break;
      case SDL_MOUSEMOTION: {
        int x, y;
        ToPicture(e.motion.x, e.motion.y, x, y);
        // A touch's own finger is fed below; the mouse made from it only drags lists.
        if (e.motion.which != SDL_TOUCH_MOUSEID) {
          FeedMouse(x, y);
          PointerMoved(x, y);
        }
        if (popupDrag_) {
          renderer_->layout().ScrollFrontPopup(popupDragY_ - y);
          popupDragY_ = y;
        }
        MouseMoved(x, y, e.motion.timestamp);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int x, y;
        ToPicture(e.button.x, e.button.y, x, y);
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.which != SDL_TOUCH_MOUSEID) {
          FeedMouse(x, y);
          if (const int b = InputButton(e.button.button); b >= 0) Input::SetMouseButton(b, down);
        }
        if (e.button.button != SDL_BUTTON_LEFT) break;
        mouseX_ = x;
        mouseY_ = y;
        if (down) {
          MouseDown(x, y, e.button.which == SDL_TOUCH_MOUSEID);
        } else {
          popupDrag_ = false;
          PointerUp();
          MouseUp(x, y, e.button.timestamp);
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at{e.tfinger.x * static_cast<float>(renderer_->width()),
                      (1.0f - e.tfinger.y) * static_cast<float>(renderer_->height())};
        const int finger = static_cast<int>(e.tfinger.fingerId);
        // A finger that lands on a list is the list's (SDL's mouse events made from it drag
        // the list): it never reaches the map behind.
        const auto ours = std::find(listFingers_.begin(), listFingers_.end(), finger);
        if (e.type == SDL_FINGERDOWN) {
          if (ListAt(static_cast<int>(at.x), static_cast<int>(static_cast<float>(renderer_->height()) - at.y))) {
            if (ours == listFingers_.end()) listFingers_.push_back(finger);
          } else {
            Input::BeginTouch(finger, at);
          }
        } else if (ours != listFingers_.end()) {
          if (e.type == SDL_FINGERUP) listFingers_.erase(ours);
        } else if (e.type == SDL_FINGERMOTION) {
          Input::MoveTouch(finger, at);
        } else {
          Input::EndTouch(finger);
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (list_.isOpen()) {
          list_.Type(e.text.text, now_);
        } else if (ui::InputField* field = renderer_->focus()) {
          field->composing.clear();
          InsertText(*field, e.text.text);
        }
        break;
      case SDL_TEXTEDITING:
        if (ui::InputField* field = renderer_->focus()) field->composing = e.edit.text;
        break;
      case SDL_KEYDOWN:
        Key(e.key);
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          gallery::Gallery::Picker().Drop(e.drop.file);
          SDL_free(e.drop.file);
        }
        break;
      default:
        break;
    }
  }
  // A wheel has no release: the list is let go once a frame has passed without turning it,
  // so a list turned past its end is seen stretched by that frame and then springs back.
  if (!wheeled) {
    if (ui::ScrollRect* list = wheeled_.Get()) list->EndDrag();
    wheeled_.Reset();
  }
  StepWheelPinch(pinched);
  return !closed_;
}

void Window::Present(const Engine& engine) {
  if (!window_) return;
  now_ = const_cast<Engine&>(engine).clock().UnscaledTime();
  // A list whose drop-down went away (its screen closed) closes with it.
  if (list_.isOpen() && !list_.dropdown()->IsActiveAndEnabled()) CloseList();
  renderer_->SetOpenList(&list_);
  GameObject* pressed = drag_.moving ? nullptr : pressed_.Get();
  // Held down, a control shows pressed only while the pointer stays on it.
  renderer_->SetPointerState(hovered_.Get(), pressed && hovered_.Get() == pressed ? pressed : nullptr);
  SDL_Surface* picture = renderer_->Render(engine);
  if (presenter_) {
    if (!picture) return;
    if (!frame_)
      frame_ =
          SDL_CreateTexture(presenter_, picture->format->format, SDL_TEXTUREACCESS_STREAMING, picture->w, picture->h);
    if (!frame_ || SDL_UpdateTexture(frame_, nullptr, picture->pixels, picture->pitch) != 0) return;
    SDL_RenderClear(presenter_);
    SDL_RenderCopy(presenter_, frame_, nullptr, nullptr);
    SDL_RenderPresent(presenter_);
    return;
  }
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!picture || !shown) return;
  if (shown->w == picture->w && shown->h == picture->h)
    SDL_BlitSurface(picture, nullptr, shown, nullptr);
  else
    SDL_BlitScaled(picture, nullptr, shown, nullptr);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace platform::render
