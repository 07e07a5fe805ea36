/*
 * Plays the user of an X display over a connection separate from the app's. Connect opens it and
 * checks for XTest; FindWindow then gives the window id that the other calls take. Pointer calls
 * turn window coordinates into root coordinates and act on whatever lies there, while Key and Type
 * reach the window that has the focus, so Focus comes first. Sent input is followed by XSync,
 * which waits until the server has processed it, not until the app has reacted.
 */
#include "tests/support/XServerClient.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <bit>
#include <cstdint>
#include <utility>

namespace testsupport {

namespace {
// Xlib's default handler ends the process on any protocol error, such as reading a window
// that just went away; a read that fails answers nothing instead.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// One channel of a pixel under `mask`, scaled to 8 bits.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  // A visual without colour masks reports 0, which would leave nothing to shift by and a division
  // by zero below.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long most = mask >> shift;
  // Dividing by the channel's largest value makes full intensity 255 at any depth: with the 5-bit
  // mask 0xF800, a level of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / most);
}
}  // namespace

// Owns the display, so the early returns in Connect close it too. The pointer is null when opening
// failed, and XCloseDisplay must not be given that.
struct XServerClient::Connection {
  Display* display = nullptr;
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

XServerClient::XServerClient(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Connection to delete
// it.
XServerClient::~XServerClient() = default;

platform::Result<std::unique_ptr<XServerClient>> XServerClient::Connect() {
  auto c = std::make_unique<Connection>();
  c->display = XOpenDisplay(nullptr);
  if (!c->display) return platform::Failure("no X server answers on DISPLAY");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(c->display, &event, &error, &major, &minor))
    return platform::Failure("the X server has no XTest extension");
  // Xlib keeps one error handler for the whole process, not one per display, so this also applies
  // to other connections in the test.
  XSetErrorHandler(IgnoreError);
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<XServerClient>(new XServerClient(std::move(c)));
}

// Looks only at the root's direct children, not inside frames that a window manager may add.
// XQueryTree lists them from bottom to top, so of two windows with the same title the lower one is
// returned.
unsigned long XServerClient::FindWindow(const std::string& title) const {
  Display* d = c_->display;
  XSync(d, False);
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a{};
    // A window can vanish between the listing and this query; the call then fails and the window
    // is skipped.
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    char* name = nullptr;
    // The name stays null for a window that has no title set.
    if (XFetchName(d, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

platform::Texture XServerClient::Grab(unsigned long window) const {
  Display* d = c_->display;
  XSync(d, False);
  platform::Texture t;
  XWindowAttributes a{};
  // A window that is gone gives the empty texture, as does a failed XGetImage, for example when
  // part of a viewable window lies off the screen.
  if (!XGetWindowAttributes(d, window, &a) || a.width <= 0 || a.height <= 0) return t;
  XImage* image =
      XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!image) return t;
  t.width = a.width;
  t.height = a.height;
  t.rgba.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4);
  std::size_t i = 0;
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x, i += 4) {
      const unsigned long p = XGetPixel(image, x, y);
      // The masks come from the image itself, so the channel order and depth of the server's
      // visual do not matter.
      t.rgba[i] = Channel(p, image->red_mask);
      t.rgba[i + 1] = Channel(p, image->green_mask);
      t.rgba[i + 2] = Channel(p, image->blue_mask);
      t.rgba[i + 3] = 255;
    }
  XDestroyImage(image);
  return t;
}

void XServerClient::Focus(unsigned long window) const {
  // The server refuses focus to a window that is not viewable, and the error handler swallows that
  // error, so the window should be mapped first. If it is hidden later, the focus passes to its
  // closest viewable ancestor.
  XSetInputFocus(c_->display, window, RevertToParent, CurrentTime);
  XSync(c_->display, False);
}

void XServerClient::Unfocus() const {
  // With the focus at None the server discards keyboard events until a focus is set again.
  XSetInputFocus(c_->display, None, RevertToNone, CurrentTime);
  XSync(c_->display, False);
}

void XServerClient::Click(unsigned long window, int x, int y) const {
  Display* d = c_->display;
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  // Fake motion takes root coordinates: for a window whose content starts at (100, 50), the point
  // (10, 20) becomes (110, 70).
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  // Button events carry no position, so the pointer has to be moved first. Screen -1 means the one
  // the pointer is on.
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(d, Button1, True, CurrentTime);
  XTestFakeButtonEvent(d, Button1, False, CurrentTime);
  XSync(d, False);
}

void XServerClient::MoveTo(unsigned long window, int x, int y) const {
  Display* d = c_->display;
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  XSync(d, False);
}

void XServerClient::LeftButton(bool down) const {
  // Acts where the pointer already is. The server keeps the button down until a release is sent.
  XTestFakeButtonEvent(c_->display, Button1, down ? True : False, CurrentTime);
  XSync(c_->display, False);
}

void XServerClient::Wheel(unsigned long window, int x, int y, int notches) const {
  MoveTo(window, x, y);
  // X reports the wheel as presses of buttons 4 (up) and 5 (down).
  const unsigned int button = notches > 0 ? Button4 : Button5;
  // One press and release makes one notch, so -3 sends three pairs of button 5. Zero only moves
  // the pointer.
  for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
    XTestFakeButtonEvent(c_->display, button, True, CurrentTime);
    XTestFakeButtonEvent(c_->display, button, False, CurrentTime);
  }
  XSync(c_->display, False);
}

platform::Result<void> XServerClient::Key(const std::string& keysym, bool control) const {
  Display* d = c_->display;
  const KeySym symbol = XStringToKeysym(keysym.c_str());
  // Code 0 covers both a name Xlib does not know and a symbol that no key carries. Shift is not
  // added here, so "A" presses the same key as "a".
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(d, symbol);
  if (code == 0) return platform::Failure("the X server's keymap has no key \"" + keysym + "\"");
  const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
  // Control goes down before the key and up after it, so both key events carry the modifier.
  if (control) XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
  XSync(d, False);
  return {};
}

platform::Result<void> XServerClient::Type(const std::string& text) const {
  Display* d = c_->display;
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  for (const char ch : text) {
    // Latin-1 characters are their own keysyms.
    const auto symbol = static_cast<KeySym>(static_cast<unsigned char>(ch));
    // The cast through unsigned char keeps bytes above 127 positive, so 0xE9 stays the keysym
    // 0xE9. Text is read one byte per character; a line break has no such keysym and goes through
    // Key as "Return".
    const KeyCode code = XKeysymToKeycode(d, symbol);
    if (code == 0) return platform::Failure(std::string("the X server's keymap has no key for '") + ch + "'");
    // Group 0, level 0 is what the key gives without modifiers. On a US layout '!' shares the key
    // of '1', so the symbols differ and Shift is held.
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != symbol;
    if (shifted) XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    // Released after each character, so that the next one starts unshifted.
    if (shifted) XTestFakeKeyEvent(d, shift, False, CurrentTime);
  }
  XSync(d, False);
  return {};
}

}  // namespace testsupport
