#pragma once
// A desktop window showing the app as a phone would: each frame presents the renderer's
// picture, and the person's clicks, taps and typing reach the UI element under the pointer
// and platform::Input. Typing comes through SDL's text input, so any keyboard layout and input
// method works; Tab and Shift+Tab move between the fields and buttons in front, Enter presses
// the focused button or else the default one, Escape closes the popup in front. Opening needs a display; without one it
// fails with a message and the app can run headless instead.
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScrollRect.h"

namespace platform::render {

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

  // Handles what happened since the last call; false once the person closed the window.
  bool PumpEvents();
  // Draws the engine's scene and shows it.
  void Present(const Engine& engine);

  Renderer* renderer() { return renderer_.get(); }

 private:
  // Window pixels to picture pixels (the window may have been scaled by the desktop).
  void ToPicture(int wx, int wy, int& x, int& y) const;
  void FeedMouse(int x, int y);
  void Click(int x, int y);
  void Focus(ui::InputField* field);
  // Gives the keyboard to the row's field or button (none with null).
  void FocusRow(const UiRow* row);
  void Key(const SDL_KeyboardEvent& key);
  // Turns the scroll list under the picture point by `notches` of the wheel (up is positive);
  // away from a list the wheel pinches, as two fingers would. True when a list took it.
  bool Wheel(int x, int y, float notches);
  // The mouse as a finger where it presses off the controls, so a drag pans what a finger
  // would; with Ctrl held a second finger mirrors it around the press point, a pinch.
  void PointerDown(int x, int y, bool mirrored);
  void PointerMoved(int x, int y);
  void PointerUp();
  // Moves, then lifts, the two fingers of a wheel's pinch, a frame after the other.
  void StepWheelPinch(bool turnedThisFrame);
  Vec2 TouchPoint(float x, float y) const;  // picture pixels to the input layer's, bottom left

  // A notch of the wheel moves a list by half its length: one notch past the end is a pull.
  static constexpr float kWheelStep = 0.5f;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool videoStarted_ = false;
  bool closed_ = false;
  Weak<GameObject> pressed_;      // the element under the pointer when the button went down
  Weak<ui::ScrollRect> wheeled_;  // the list the wheel turned since the last frame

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
