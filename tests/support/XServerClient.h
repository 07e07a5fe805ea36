#pragma once
// A client of the test's own on the X server in DISPLAY, standing in for the person and the
// screen: it finds a top-level window by its title, reads back what the server shows in it,
// gives it the keyboard as a window manager would, and clicks and types through XTest, so the
// events reach the app by the same way a mouse's and a keyboard's do. No Xlib type leaks out
// of it: Xlib's macros (None, Success, Status, ...) would clash with the code under test.
#include <memory>
#include <string>

#include "platform/engine/Result.h"
#include "platform/engine/Texture.h"

namespace testsupport {

class XServerClient {
 public:
  // Connects to DISPLAY; fails when no X server with XTest is reachable there.
  static platform::Result<std::unique_ptr<XServerClient>> Connect();
  ~XServerClient();
  XServerClient(const XServerClient&) = delete;
  XServerClient& operator=(const XServerClient&) = delete;

  // The viewable top-level window titled `title`, or 0.
  unsigned long FindWindow(const std::string& title) const;
  // The window's pixels as the server holds them, as RGBA rows (empty if it cannot be read).
  platform::Texture Grab(unsigned long window) const;
  // Moves the keyboard to the window.
  void Focus(unsigned long window) const;
  // Gives the keyboard to no window, as a window manager does while another app's has it.
  void Unfocus() const;
  // A left click at (x, y) in the window's own pixels.
  void Click(unsigned long window, int x, int y) const;
  // The pointer to (x, y) in the window's own pixels, with the left button held or not: a drag
  // is a press, moves and a release.
  void MoveTo(unsigned long window, int x, int y) const;
  void LeftButton(bool down) const;
  // Turns the wheel at (x, y) by `notches`: up (away from the person) when positive.
  void Wheel(unsigned long window, int x, int y, int notches) const;
  // Presses and releases the key of an X keysym name ("Return", "Escape", "Tab", "Page_Down"),
  // with Control held when `control` is set.
  platform::Result<void> Key(const std::string& keysym, bool control = false) const;
  // Presses and releases the key of each character (Latin letters, digits, what the server's
  // keymap has), with Shift where the keymap puts the character there.
  platform::Result<void> Type(const std::string& text) const;

 private:
  struct Connection;
  explicit XServerClient(std::unique_ptr<Connection> c);
  std::unique_ptr<Connection> c_;
};

}  // namespace testsupport
