#include "platform/render/Window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/device/Device.h"
#include "platform/engine/Input.h"
#include "platform/gallery/Gallery.h"
#include "platform/render/UiActions.h"
#include "platform/ui/ScrollRect.h"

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
}  // namespace

Window::~Window() { Close(); }

Result<void> Window::Open(const std::string& title, int width, int height) {
  if (window_) return {};
  if (width <= 0 || height <= 0)
    return Failure("window: a size of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be shown");
  // The picture is drawn in software; shown through an OpenGL texture (SDL's default where GL
  // exists) it would load the GL driver for nothing, on X with Mesa's software rasteriser some
  // hundred megabytes. The display's own framebuffer shows it as it is. SDL_FRAMEBUFFER_ACCELERATION
  // in the environment still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    Failure failure(std::string("window: cannot open (") + SDL_GetError() + ")");
    Close();
    return failure;
  }
  renderer_ = std::make_unique<Renderer>(width, height);
  closed_ = false;
  // A picture file dropped on the window is a photo chosen.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  Input::SetScreenSize(width, height);
  device::Device::Current().screen.ApplyToWindow();
  return {};
}

void Window::Close() {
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
  renderer_->SetFocusedButton(nullptr);
  if (field == renderer_->focus()) return;
  if (ui::InputField* old = renderer_->focus()) old->composing.clear();
  renderer_->SetFocus(field);
  if (field)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void Window::FocusRow(const UiRow* row) {
  Component* c = row ? row->component.Get() : nullptr;
  if (c && row->kind == RowKind::Field) return Focus(static_cast<ui::InputField*>(c));
  Focus(nullptr);
  if (c && row->kind == RowKind::Button) renderer_->SetFocusedButton(static_cast<ui::Button*>(c));
}

void Window::Key(const SDL_KeyboardEvent& k) {
  ui::InputField* field = renderer_->focus();
  // While an input method composes, the keys are its own.
  if (field && !field->composing.empty()) return;
  const UiLayout& layout = renderer_->layout();
  switch (k.keysym.sym) {
    case SDLK_TAB: {
      const Component* current = field;
      if (!current) current = renderer_->focusedButton();
      FocusRow(NextInFocusOrder(layout, current, (k.keysym.mod & KMOD_SHIFT) != 0));
      return;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      if (k.repeat) return;
      if (ui::Button* button = renderer_->focusedButton()) {
        button->Press();
        return;
      }
      Weak<ui::Button> pressLater(DefaultButton(layout, field));
      if (field) {
        Focus(nullptr);
        field->onEndEdit.Invoke(field->text());
      }
      if (ui::Button* button = pressLater.Get()) button->Press();
      return;
    }
    case SDLK_SPACE:
      if (ui::Button* button = renderer_->focusedButton(); button && !k.repeat) button->Press();
      return;
    case SDLK_ESCAPE:
      if (k.repeat) return;
      if (nav::Popup* popup = TopPopup(layout)) {
        Focus(nullptr);
        popup->Hide();
      } else {
        Focus(nullptr);
      }
      return;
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
  Focus(ClickRow(*row));
}

bool Window::Wheel(int x, int y, float notches) {
  const UiRow* row = renderer_->layout().RowAt(x, y);
  GameObject* under = row ? row->object.Get() : nullptr;
  for (Transform* t = under ? &under->transform() : nullptr; t; t = t->parent()) {
    auto* list = t->gameObject().GetComponent<ui::ScrollRect>();
    if (!list || !list->IsActiveAndEnabled()) continue;
    list->Drag(kWheelStep * notches);
    wheeled_ = list;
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
        break;
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch itself is fed below
        int x, y;
        ToPicture(e.motion.x, e.motion.y, x, y);
        FeedMouse(x, y);
        PointerMoved(x, y);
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
        if (down) {
          const UiRow* row = renderer_->layout().RowAt(x, y);
          pressed_ = row ? row->object.Get() : nullptr;
          // Off the controls the mouse is a finger on what lies behind them (the map).
          if (e.button.which != SDL_TOUCH_MOUSEID && (row == nullptr || row->kind == RowKind::Label))
            PointerDown(x, y, (SDL_GetModState() & KMOD_CTRL) != 0);
        } else {
          PointerUp();
          Click(x, y);
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const Vec2 at{e.tfinger.x * static_cast<float>(renderer_->width()),
                      (1.0f - e.tfinger.y) * static_cast<float>(renderer_->height())};
        const int finger = static_cast<int>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
          Input::BeginTouch(finger, at);
        else if (e.type == SDL_FINGERMOTION)
          Input::MoveTouch(finger, at);
        else
          Input::EndTouch(finger);
        break;
      }
      case SDL_TEXTINPUT:
        if (ui::InputField* field = renderer_->focus()) {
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
  SDL_Surface* picture = renderer_->Render(engine);
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!picture || !shown) return;
  if (shown->w == picture->w && shown->h == picture->h)
    SDL_BlitSurface(picture, nullptr, shown, nullptr);
  else
    SDL_BlitScaled(picture, nullptr, shown, nullptr);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace platform::render
