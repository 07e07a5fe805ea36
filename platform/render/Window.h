#pragma once
// A desktop window showing the app as a phone would: each frame presents the renderer's
// picture, and the person's clicks, taps and typing reach the UI element under the pointer
// and platform::Input. Typing comes through SDL's text input, so any keyboard layout and input
// method works; Tab and Shift+Tab move between the controls in front in reading order, Enter
// presses the focused button or else the default one, Space presses or flips the focused
// control, Escape closes an open option list, else the popup in front, else presses the
// cancel button of the panel in front. A click, Enter or Space on a drop-down opens its option
// list over everything. Lists scroll with the wheel, a drag (gliding on when let go) and Page
// Up/Down; a drag that starts on a list never reaches the map behind it. Opening needs a
// display; without one it fails with a message and the app can run headless instead.
//
// The picture is drawn at the window's size in pixels and follows it when the desktop or a
// phone's shell resizes the window, so on a screen of scale 2 or 3 it is drawn sharp at that
// scale. On a phone's touch screen one finger drags the map and scrolls lists, two pinch, and
// a tap presses; the safe area keeps every control and text clear of the notch, the rounded
// corners and the gesture bar.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"
#include "platform/render/Renderer.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/ScrollRect.h"

namespace platform::render {

// The screen the app is shown on: the window's size and the safe area's insets, in points (a
// screen of scale 2 has two pixels a point).
struct ScreenShape {
  int width = Renderer::kDefaultWidth;
  int height = Renderer::kDefaultHeight;
  Insets safeArea;
  friend bool operator==(const ScreenShape&, const ScreenShape&) = default;

  // A phone held upright: 360x720 points, a status bar (and notch) above, a gesture bar below.
  static constexpr int kPhoneWidth = 360, kPhoneHeight = 720;
  static constexpr Insets kPhoneSafeArea{32, 0, 24, 0};
  // `screen`: "desktop" (the reference size, no insets), "phone", or "WIDTHxHEIGHT" points;
  // `safeArea`: "TOP,RIGHT,BOTTOM,LEFT" points, or empty for the screen's own.
  static Result<ScreenShape> Parse(const std::string& screen, const std::string& safeArea);
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Starts SDL's video and opens the window, or fails saying why it cannot be shown. Also
  // tells the device's screen settings that a window exists (the screen saver).
  Result<void> Open(const std::string& title, int width = Renderer::kDefaultWidth,
                    int height = Renderer::kDefaultHeight);
  bool IsOpen() const { return window_ != nullptr; }
  void Close();
  // The screen's safe area, in points; kept across Open and Close.
  void SetSafeArea(Insets points);

  // Handles what happened since the last call; false once the person closed the window.
  bool PumpEvents();
  // Draws the engine's scene and shows it.
  void Present(const Engine& engine);

  Renderer* renderer() { return renderer_.get(); }
  // The drop-down option list, open or not.
  const ui::DropdownList& openList() const { return list_; }

 private:
  // Window pixels to picture pixels (the window may have been scaled by the desktop).
  void ToPicture(int wx, int wy, int& x, int& y) const;
  void FeedMouse(int x, int y);
  void Click(int x, int y);
  void Focus(ui::InputField* field);
  // Gives the keyboard to the row's field or control (none with null), scrolling a list that
  // holds it until it shows.
  void FocusRow(const UiRow* row);
  void Key(const SDL_KeyboardEvent& key);
  // The keys of an open option list; true when the list took the key.
  bool ListKey(const SDL_KeyboardEvent& key);
  void OpenList(ui::Dropdown& dropdown);
  void CloseList();
  // Scrolls the list under the pointer, else the one holding the focus, by a page.
  void PageList(bool down);
  // Turns the scroll list under the picture point by `notches` of the wheel (up is positive);
  // away from a list the wheel pinches, as two fingers would. True when a list took it.
  bool Wheel(int x, int y, float notches);
  // The list under the picture point: the innermost placed scroll view there, else one
  // holding the row there. Null: none.
  ui::ScrollRect* ListAt(int x, int y) const;
  void MouseDown(int x, int y, bool fromTouch);
  void MouseMoved(int x, int y, Uint32 timestamp);
  void MouseUp(int x, int y, Uint32 timestamp);
  // The mouse as a finger where it presses off the controls, so a drag pans what a finger
  // would; with Ctrl held a second finger mirrors it around the press point, a pinch.
  void PointerDown(int x, int y, bool mirrored);
  void PointerMoved(int x, int y);
  void PointerUp();
  // Moves, then lifts, the two fingers of a wheel's pinch, a frame after the other.
  void StepWheelPinch(bool turnedThisFrame);
  Vec2 TouchPoint(float x, float y) const;  // picture pixels to the input layer's, bottom left
  // Draws at the window's size in pixels from now on, and fits the safe area to it.
  void FollowWindowSize();

  // A notch of the wheel moves a list by three rows of a list; one past the end is a pull.
  static constexpr float kWheelUnits = 120;
  // Rows of an option list a notch of the wheel moves.
  static constexpr float kWheelListRows = 3;
  // A press moves this far (canvas units) before it counts as a drag rather than a tap.
  static constexpr float kDragSlop = 8;
  // A drag let go after resting this long (milliseconds) does not glide on.
  static constexpr Uint32 kGlideRest = 80;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  // Where a display gives no framebuffer of its own (Wayland), the picture goes to the screen
  // as a texture; null where the window's surface shows it.
  SDL_Renderer* presenter_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  Insets safePoints_;
  bool videoStarted_ = false;
  bool closed_ = false;
  Weak<GameObject> pressed_;      // the element under the pointer when the button went down
  Weak<ui::ScrollRect> wheeled_;  // the list the wheel turned since the last frame
  ui::DropdownList list_;
  double now_ = 0;                 // the engine's clock as of the last picture, for typing into a list
  int mouseX_ = -1, mouseY_ = -1;  // the pointer's last picture point
  Weak<GameObject> hovered_;
  std::vector<int> listFingers_;  // touch fingers that landed on a list
  bool swallowClick_ = false;     // the press only closed an option list
  bool pressOnScrim_ = false;     // the press fell on the dimmed screen around a popup
  // A press on a list (a scroll view or the option list), which becomes a drag once it moves.
  struct ListDrag {
    bool active = false;
    bool optionList = false;
    bool moving = false;
    Weak<ui::ScrollRect> list;
    int startY = 0, lastY = 0;
    Uint32 lastTime = 0;
    float velocity = 0;  // scrollbar units a second
  } drag_;

  static constexpr int kPointerFinger = 1000;  // ids no real touch screen hands out
  static constexpr int kMirrorFinger = 1001;
  static constexpr float kPinchSpread = 60;  // picture pixels from the centre to each finger
  bool pointerDown_ = false;
  bool popupDrag_ = false;  // the mouse went down on the front popup's card: it drags its message
  int popupDragY_ = 0;
  bool mirrored_ = false;
  Vec2 pointerAnchor_{};  // where the mirrored pinch turns
  struct WheelPinch {
    bool active = false;
    Vec2 centre{};
    float spread = kPinchSpread;
    float pending = 0;   // notches not yet turned into finger movement
    bool fresh = false;  // the fingers went down in this frame: they move from the next
  } wheelPinch_;
};

}  // namespace platform::render
