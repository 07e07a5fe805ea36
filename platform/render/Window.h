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
  // Turns the scroll list under the picture point by `notches` of the wheel (up is positive).
  void Wheel(int x, int y, float notches);

  // A notch of the wheel moves a list by half its length: one notch past the end is a pull.
  static constexpr float kWheelStep = 0.5f;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool videoStarted_ = false;
  bool closed_ = false;
  Weak<GameObject> pressed_;      // the element under the pointer when the button went down
  Weak<ui::ScrollRect> wheeled_;  // the list the wheel turned since the last frame
};

}  // namespace platform::render
