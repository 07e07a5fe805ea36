#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/nav/Popup.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/SceneView.h"
#include "platform/render/Window.h"
#include "platform/ui/ScrollRect.h"
#include "scene/SceneKit.h"

namespace {

using platform::Engine;
using platform::Input;
using platform::render::UiRow;
using platform::render::Window;

// The video driver the window cases run on: SDL's dummy one, or the one the run was started
// with (scripts/with-xvfb names x11, so the same cases run against a real X server).
const char* CaseDriver() {
  static const std::string driver = [] {
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return std::string(named && *named ? named : "dummy");
  }();
  return driver.c_str();
}

// Sets (or, with null, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::device::Device::Reset();
    Input::Reset();
  }
  void TearDown() override {
    platform::device::Device::Reset();
    Input::Reset();
  }

  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  static void Click(const UiRow& row) {
    const int x = row.box.x + row.box.width / 2, y = row.box.y + row.box.height / 2;
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
  }
  static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    Push(e);
  }
  static void Composing(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    SDL_strlcpy(e.edit.text, text, sizeof e.edit.text);
    Push(e);
  }
  // Opens a window on the cases' driver; false (with the case failed) where it cannot.
  static bool OpenForCase(Window& window) {
    const platform::Result<void> opened = window.Open("Waymark", 360, 640);
    if (!opened) {
      ADD_FAILURE() << "SDL's " << CaseDriver() << " video driver is not available: " << opened.error();
      return false;
    }
    return true;
  }
  // A canvas with a "Screens" node; answers the screen node named `name` under it.
  platform::Transform* Screen(const char* name) {
    platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
    canvas->AddComponent<platform::render::SceneView>();
    platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
    popups = &scene::MakeNode(engine, &canvas->transform(), "Popups")->transform();
    return &scene::MakeNode(engine, &screens->transform(), name)->transform();
  }
  // Lets the window act on what was pushed, then draws the frame its next keys aim at.
  void Pump(Window& window) {
    ASSERT_TRUE(window.PumpEvents());
    engine.Tick(1.0 / 30);
    window.Present(engine);
  }
  // The component the keyboard is on: the focused field or control.
  static const platform::Component* KeyFocus(Window& window) {
    if (window.renderer()->focus()) return window.renderer()->focus();
    return window.renderer()->focusedControl();
  }

  platform::Transform* popups = nullptr;
  static void Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    Push(e);
  }

  const UiRow* RowOf(Window& w, const platform::GameObject* o) {
    for (const UiRow& row : w.renderer()->layout().rows())
      if (row.object.Get() == o) return &row;
    return nullptr;
  }

  Engine engine;
};

TEST_F(WindowTest, WithoutADisplayOpeningFailsCleanly) {
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  Window window;
  const platform::Result<void> opened = window.Open("Waymark");
  if (opened) GTEST_SKIP() << "a display is reachable from here";
  EXPECT_NE(opened.error().find("window:"), std::string::npos) << opened.error();
  EXPECT_FALSE(window.IsOpen());
  EXPECT_EQ(window.renderer(), nullptr);
  EXPECT_FALSE(window.PumpEvents());
  window.Present(engine);  // nothing to show on, and no crash
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "a failed open leaves SDL's video running";
}

// A size nothing can show is refused before SDL's video is started.
TEST_F(WindowTest, ASizeThatCannotBeShownIsRefused) {
  for (const auto& [width, height] : {std::pair{0, 160}, std::pair{90, -1}}) {
    Window window;
    const platform::Result<void> opened = window.Open("Waymark", width, height);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              "window: a size of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be shown");
    EXPECT_FALSE(window.IsOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
}

// Finding no display, SDL falls back to its offscreen driver by itself; a window there would
// run unseen, so only a driver named in SDL_VIDEODRIVER may be one that shows nothing.
TEST_F(WindowTest, OpensOnADriverThatShowsNothingOnlyWhenItIsNamed) {
  struct Case {
    const char* what;
    const char* driver;   // SDL_VIDEODRIVER, or null for SDL's own choice
    const char* display;  // DISPLAY, or null
    bool opens;
  };
  const Case cases[] = {
      {"no display at all", nullptr, nullptr, false},
      {"a display that does not run", nullptr, ":4711", false},
      {"the offscreen driver, named", "offscreen", nullptr, true},
      {"named among others", "x11,offscreen", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    Window window;
    const platform::Result<void> opened = window.Open("Waymark", 90, 160);
    if (c.opens) {
      EXPECT_TRUE(opened) << opened.error();
      EXPECT_TRUE(window.IsOpen());
      window.Close();
    } else {
      EXPECT_FALSE(opened);
      EXPECT_NE(opened.error().find("window: no display"), std::string::npos) << opened.error();
      EXPECT_FALSE(window.IsOpen());
      EXPECT_FALSE(window.PumpEvents());
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "SDL's video is left running";
  }
}

TEST_F(WindowTest, ClicksTypingAndTouchesReachTheScene) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  std::vector<bool> screenSaverAllowed;
  auto& screen = platform::device::Device::Current().screen;
  screen.SetScreenSaverHook([&](bool allowed) {
    screenSaverAllowed.push_back(allowed);
    return true;
  });
  screen.SetSleepTimeout(platform::device::ScreenSettings::kNeverSleep);
  screenSaverAllowed.clear();

  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 360, 640);
  ASSERT_TRUE(opened) << "SDL's " << CaseDriver() << " video driver is not available: " << opened.error();
  EXPECT_EQ(screenSaverAllowed, std::vector<bool>{false}) << "the screen saver was not held off";
  EXPECT_EQ(Input::screenWidth(), 360);
  EXPECT_EQ(Input::screenHeight(), 640);

  platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
  platform::GameObject* login = scene::MakeNode(engine, &screens->transform(), "Login");
  auto* email = scene::MakeInput(engine, &login->transform(), "Email", "E-mail address");
  auto* remember = scene::MakeToggle(engine, &login->transform(), "Remember", false);
  auto* button = scene::MakeButton(engine, &login->transform(), "LoginButton", "Log in");
  int pressed = 0;
  std::vector<std::string> ended;
  button->onClick.AddListener([&] { ++pressed; });
  email->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
  engine.Tick(1.0 / 30);
  window.Present(engine);
  // A real display reports where its pointer lies as the window appears; that is taken first,
  // so only the pushed events below move the mouse.
  ASSERT_TRUE(window.PumpEvents());

  const UiRow* buttonRow = RowOf(window, &button->gameObject());
  ASSERT_NE(buttonRow, nullptr);
  Click(*buttonRow);
  ASSERT_TRUE(window.PumpEvents());
  EXPECT_EQ(pressed, 1);
  // The input layer counts from the bottom left.
  const int cy = buttonRow->box.y + buttonRow->box.height / 2;
  EXPECT_EQ(Input::mousePosition().y, static_cast<float>(640 - 1 - cy));

  // Pressed on the button and let go elsewhere: no press.
  Mouse(SDL_MOUSEBUTTONDOWN, buttonRow->box.x + 5, cy);
  Mouse(SDL_MOUSEBUTTONUP, buttonRow->box.x + 5, 630);
  ASSERT_TRUE(window.PumpEvents());
  EXPECT_EQ(pressed, 1);

  Click(*RowOf(window, &remember->gameObject()));
  Click(*RowOf(window, &email->gameObject()));
  Typed("ad");
  Typed("é");
  Key(SDLK_BACKSPACE);
  Typed("a");
  Key(SDLK_RETURN);
  Typed("lost");  // nothing is focused any more
  ASSERT_TRUE(window.PumpEvents());
  EXPECT_TRUE(remember->isOn());
  EXPECT_EQ(email->text(), "ada");
  EXPECT_EQ(ended, std::vector<std::string>{"ada"});
  EXPECT_EQ(window.renderer()->focus(), nullptr);

  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 3;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  Push(finger);
  ASSERT_TRUE(window.PumpEvents());
  engine.Tick(1.0 / 30);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 180);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 480);

  window.Present(engine);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(window.PumpEvents());
  window.Close();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// A wheel over a list scrolls it; turned past the end, the list stays stretched until a pump
// without a turn, so the frame between sees the pull, and then springs back.
// In a window of 1.5 times the canvas, a click where a placed button is drawn presses it, a
// click beside it presses nothing, and the pointer counts as over the UI only on it.
TEST_F(WindowTest, AClickWhereAPlacedButtonIsDrawnPressesIt) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 810, 1440);
  ASSERT_TRUE(opened) << "SDL's " << CaseDriver() << " video driver is not available: " << opened.error();
  platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  platform::GameObject* screen = scene::MakeNode(engine, &canvas->transform(), "Screen");
  auto* button = scene::MakeButton(engine, &screen->transform(), "Send", "Send");
  scene::PlaceFromBottom(button, 300, 100, 200, 56);  // units from the bottom left
  int pressed = 0;
  button->onClick.AddListener([&] { ++pressed; });
  engine.Tick(1.0 / 30);
  window.Present(engine);

  const auto click = [&](int x, int y) {
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    Mouse(SDL_MOUSEBUTTONUP, x, y);
    ASSERT_TRUE(window.PumpEvents());
  };
  const int middleX = (300 + 100) * 3 / 2;
  const int middleY = (960 - 100 - 28) * 3 / 2;
  click(middleX, (960 - 100 + 4) * 3 / 2);  // just below it
  EXPECT_EQ(pressed, 0);
  EXPECT_FALSE(platform::EventSystem::IsPointerOverGameObject());
  click(middleX, middleY);
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(platform::EventSystem::IsPointerOverGameObject());
}

// The shell lengthens the window (a phone's gives it the whole 1:2 screen) or widens it: the
// picture follows at once, the canvas as long as the window where it is longer than 9:16, so
// what is placed from the bottom stays at the bottom and from the top at the top.
TEST_F(WindowTest, AResizedWindowIsLaidOutAgainAtItsNewShape) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  ASSERT_TRUE(OpenForCase(window));
  SDL_Window* sdl = nullptr;
  for (Uint32 id = 1; id < 64 && !sdl; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && std::string(SDL_GetWindowTitle(w)) == "Waymark") sdl = w;
  ASSERT_NE(sdl, nullptr);
  platform::Transform* screen = Screen("Form");
  auto* next = scene::MakeButton(engine, screen, "Next", "Next");
  scene::PlaceFromBottom(next, 24, 32, 492, 56);
  auto* title = scene::MakeText(engine, screen, "Title", "Title");
  scene::PlaceFromTop(title, 24, 24, 492, 40);

  struct Shape {
    int width, height;
    float canvasHeight;  // units
  };
  for (const Shape& shape : {Shape{360, 720, 1080}, Shape{640, 640, 960}, Shape{360, 640, 960}}) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    SDL_SetWindowSize(sdl, shape.width, shape.height);
    // A real display answers the request in its own time.
    for (int i = 0; i < 500 && window.renderer()->height() != shape.height; ++i) {
      Pump(window);
      SDL_Delay(10);
    }
    Pump(window);
    ASSERT_EQ(window.renderer()->width(), shape.width);
    ASSERT_EQ(window.renderer()->height(), shape.height);
    const auto& layout = window.renderer()->layout();
    EXPECT_FLOAT_EQ(layout.canvasHeight(), shape.canvasHeight);
    EXPECT_EQ(layout.canvas().height, shape.height);
    const UiRow* button = RowOf(window, &next->gameObject());
    const UiRow* top = RowOf(window, &title->gameObject());
    ASSERT_TRUE(button && top);
    const float scale = layout.scale();
    EXPECT_NEAR(button->box.y + button->box.height, shape.height - 32 * scale, 1);
    EXPECT_NEAR(top->box.y, 24 * scale, 1);
  }
}

TEST_F(WindowTest, TheWheelMovesAListByAFixedDistanceAndPullsItPastItsEnd) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 360, 640);
  ASSERT_TRUE(opened) << "SDL's " << CaseDriver() << " video driver is not available: " << opened.error();

  platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
  platform::GameObject* screen = scene::MakeNode(engine, &screens->transform(), "History");
  auto* title = scene::MakeText(engine, &screen->transform(), "Title", "History");
  scene::PlaceFromTop(title, 24, 24, 300, 48);
  // A list of 40 entries in a viewport of 400 units: far more than it shows.
  platform::GameObject* listObject = scene::MakeNode(engine, &screen->transform(), "List");
  scene::PlaceFromTop(*listObject, 24, 120, 492, 400);
  auto* list = listObject->AddComponent<platform::ui::ScrollRect>();
  list->verticalScrollbar =
      scene::MakeNode(engine, &screen->transform(), "Bar")->AddComponent<platform::ui::Scrollbar>();
  platform::GameObject* content = scene::MakeNode(engine, &listObject->transform(), "Content");
  for (int i = 0; i < 40; ++i) scene::MakeText(engine, &content->transform(), "Entry" + std::to_string(i), "Karnak");
  engine.Tick(1.0 / 30);
  window.Present(engine);
  const float overflow = list->overflow();
  // Forty lines of text need well over twice the viewport's 400 units.
  ASSERT_GT(overflow, 500) << "the layout did not measure the list";

  auto wheel = [&](const platform::GameObject* over, float notches) {
    const UiRow* row = RowOf(window, over);
    ASSERT_NE(row, nullptr);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = row->box.x + row->box.width / 2;
    e.wheel.mouseY = row->box.y + row->box.height / 2;
    Push(e);
  };
  platform::GameObject* first = &content->transform().GetChild(0)->gameObject();
  const float notch = 120 / overflow;
  const struct {
    const char* what;
    const platform::GameObject* over;
    float from, notches, turned, after;
  } cases[] = {
      {"a notch down from the top", first, 1.0f, -1, 1 - notch, 1 - notch},
      {"two notches up from the middle", first, 0.5f, 2, 0.5f + 2 * notch, 0.5f + 2 * notch},
      {"a notch towards an end close by stops there", first, notch / 2, -1, 0.0f, 0.0f},
      {"one notch past the end is a pull", first, 0.0f, -1, -0.25f, 0.0f},
      {"one notch past the top", first, 1.0f, 1, 1.25f, 1.0f},
      {"beside the list", &title->gameObject(), 0.0f, -1, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list->SetVerticalNormalizedPosition(c.from);
    wheel(c.over, c.notches);
    ASSERT_TRUE(window.PumpEvents());
    EXPECT_NEAR(list->verticalNormalizedPosition(), c.turned, 1e-4);
    engine.Tick(1.0 / 30);
    ASSERT_TRUE(window.PumpEvents());
    EXPECT_NEAR(list->verticalNormalizedPosition(), c.after, 1e-4);
  }

  // Turned on and on, the list reaches its end after as many notches as its length takes.
  list->SetVerticalNormalizedPosition(1);
  int notches = 0;
  while (list->verticalNormalizedPosition() > 0 && notches < 100) {
    engine.Tick(1.0 / 30);
    window.Present(engine);
    ASSERT_EQ(window.renderer()->layout().scrollViews().size(), 1u);
    const platform::render::PixelRect viewport = window.renderer()->layout().scrollViews()[0].viewport;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    e.wheel.preciseY = -1;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = viewport.x + viewport.width / 2;
    e.wheel.mouseY = viewport.y + viewport.height - 2;  // between rows or on one: the list's alike
    Push(e);
    ASSERT_TRUE(window.PumpEvents());
    ++notches;
  }
  EXPECT_EQ(notches, static_cast<int>(std::ceil(overflow / 120)));

  // Page Up and Down with the pointer over the list move it by its viewport less a row.
  list->SetVerticalNormalizedPosition(1);
  const platform::render::PixelRect viewport = window.renderer()->layout().scrollViews()[0].viewport;
  SDL_Event moved{};
  moved.type = SDL_MOUSEMOTION;
  moved.motion.x = viewport.x + viewport.width / 2;
  moved.motion.y = viewport.y + viewport.height / 2;
  Push(moved);
  Key(SDLK_PAGEDOWN);
  ASSERT_TRUE(window.PumpEvents());
  const float page = (static_cast<float>(viewport.height) / window.renderer()->layout().scale() - 48) / overflow;
  EXPECT_NEAR(list->verticalNormalizedPosition(), 1 - page, 1e-4);
  Key(SDLK_PAGEDOWN);
  Key(SDLK_PAGEUP);
  ASSERT_TRUE(window.PumpEvents());
  EXPECT_NEAR(list->verticalNormalizedPosition(), 1 - page, 1e-4);
  window.Close();
}

// A click opens a drop-down's list over the screen; a click on an entry picks it (telling the
// listeners once), a click beside the list closes it unchanged, and the keyboard does the same
// with Enter or Space, the arrows, typed letters and Escape.
TEST_F(WindowTest, ADropdownOpensItsListAndAClickOrTheKeysPickAnEntry) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* form = Screen("Register");
  std::vector<std::string> days{"Day"};
  for (int d = 1; d <= 31; ++d) days.push_back((d < 10 ? "0" : "") + std::to_string(d));
  platform::ui::Dropdown* day = scene::MakeDropdown(engine, form, "Day", days);
  scene::PlaceFromTop(day->gameObject(), 24, 100, 240, 48);
  auto* after = scene::MakeButton(engine, form, "Next", "Next");
  scene::PlaceFromTop(after, 24, 700, 240, 56);
  int nexts = 0;
  after->onClick.AddListener([&] { ++nexts; });
  std::vector<int> changes;
  day->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
  engine.Tick(1.0 / 30);
  window.Present(engine);
  const UiRow dayRow = *RowOf(window, &day->gameObject());

  Click(dayRow);
  Pump(window);
  ASSERT_TRUE(window.openList().isOpen()) << "a click did not open the list";
  EXPECT_EQ(day->value(), 0) << "the click stepped the value";
  const platform::render::DropdownOverlay overlay =
      platform::render::PlaceDropdownList(window.renderer()->layout(), window.openList());
  ASSERT_TRUE(overlay.shown);
  EXPECT_GE(overlay.card.y, dayRow.box.y + dayRow.box.height) << "the list does not open under the drop-down";
  const platform::render::PixelRect third = overlay.EntryBox(window.openList(), 3);
  Mouse(SDL_MOUSEBUTTONDOWN, third.x + third.width / 2, third.y + third.height / 2);
  Mouse(SDL_MOUSEBUTTONUP, third.x + third.width / 2, third.y + third.height / 2);
  Pump(window);
  EXPECT_FALSE(window.openList().isOpen());
  EXPECT_EQ(day->SelectedText(), "03");
  EXPECT_EQ(changes, std::vector<int>{3});

  // Beside the open list a click only closes it: the button there is not pressed.
  Click(dayRow);
  Pump(window);
  ASSERT_TRUE(window.openList().isOpen());
  Click(*RowOf(window, &after->gameObject()));
  Pump(window);
  EXPECT_FALSE(window.openList().isOpen());
  EXPECT_EQ(nexts, 0);
  EXPECT_EQ(changes.size(), 1u);

  // The keyboard: Enter opens, Down moves, Enter picks; Space opens, typing jumps, Escape
  // closes without a change.
  EXPECT_EQ(KeyFocus(window), day) << "the drop-down chosen with the mouse lost the keyboard";
  Key(SDLK_TAB);
  Pump(window);
  EXPECT_EQ(KeyFocus(window), after);
  Key(SDLK_TAB);
  Pump(window);
  ASSERT_EQ(KeyFocus(window), day) << "Tab skipped the drop-down";
  Key(SDLK_RETURN);
  Pump(window);
  ASSERT_TRUE(window.openList().isOpen());
  Key(SDLK_DOWN);
  Key(SDLK_DOWN);
  Key(SDLK_RETURN);
  Pump(window);
  EXPECT_FALSE(window.openList().isOpen());
  EXPECT_EQ(day->SelectedText(), "05");
  EXPECT_EQ(KeyFocus(window), day) << "the drop-down lost the keyboard";
  Key(SDLK_SPACE);
  Pump(window);
  ASSERT_TRUE(window.openList().isOpen());
  Typed("2");
  Typed("7");
  Pump(window);
  EXPECT_EQ(days[static_cast<std::size_t>(window.openList().highlight())], "27");
  Key(SDLK_ESCAPE);
  Pump(window);
  EXPECT_FALSE(window.openList().isOpen());
  EXPECT_EQ(day->SelectedText(), "05");
  EXPECT_EQ(changes, (std::vector<int>{3, 5}));
  window.Close();
}

// A press on a list's row that moves becomes a drag of the list: the list follows the pointer,
// the row is not pressed, and no finger reaches the map behind. A press that stays is a tap.
TEST_F(WindowTest, ADragOnAListScrollsItAndNeverReachesTheMap) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* screen = Screen("Progress");
  platform::GameObject* listObject = scene::MakeNode(engine, screen, "Cards");
  scene::PlaceFromTop(*listObject, 24, 120, 492, 600);
  auto* list = listObject->AddComponent<platform::ui::ScrollRect>();
  list->verticalScrollbar = scene::MakeNode(engine, screen, "Bar")->AddComponent<platform::ui::Scrollbar>();
  std::vector<platform::ui::Button*> rows;
  int presses = 0;
  for (int i = 0; i < 30; ++i) {
    rows.push_back(scene::MakeButton(engine, &listObject->transform(), "Card" + std::to_string(i), "Card"));
    rows.back()->onClick.AddListener([&] { ++presses; });
  }
  engine.Tick(1.0 / 30);
  window.Present(engine);
  ASSERT_GT(list->overflow(), 600);
  const float scale = window.renderer()->layout().scale();

  // What the server sent of its own (the pointer entering the window) comes first, so the
  // drag below is the only movement.
  Pump(window);
  Pump(window);
  const UiRow first = *RowOf(window, &rows[0]->gameObject());
  const int x = first.box.x + first.box.width / 2, y = first.box.y + first.box.height / 2 + 300;
  auto motion = [&](int mx, int my) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = mx;
    e.motion.y = my;
    Push(e);
  };
  Mouse(SDL_MOUSEBUTTONDOWN, x, y);
  for (int step = 1; step <= 10; ++step) motion(x, y - 20 * step);
  Pump(window);
  EXPECT_EQ(Input::touchCount(), 0) << "the drag reached the map";
  // 200 pixels up, less the few before it counted as a drag.
  const float draggedUnits = (1 - list->verticalNormalizedPosition()) * list->overflow();
  EXPECT_NEAR(draggedUnits, 180 / scale, 20 / scale);
  Mouse(SDL_MOUSEBUTTONUP, x, y - 200);
  ASSERT_TRUE(window.PumpEvents());
  EXPECT_EQ(presses, 0) << "a drag pressed the row it started on";
  EXPECT_EQ(Input::touchCount(), 0);

  list->StopGlide();
  engine.Tick(1.0 / 30);
  window.Present(engine);
  const UiRow* tapped = RowOf(window, &rows[5]->gameObject());
  ASSERT_NE(tapped, nullptr);
  Click(*tapped);
  Pump(window);
  EXPECT_EQ(presses, 1) << "a tap on a row of a list did not press it";

  // A finger of a touch screen on the list is the list's; beside it, it is the map's.
  const auto finger = [&](Uint32 type, int id, const UiRow& on, int dx) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(on.box.x + dx) / 360.0f;
    e.tfinger.y = static_cast<float>(on.box.y + on.box.height / 2) / 640.0f;
    Push(e);
  };
  // SDL makes mouse events of the finger too; those drag the list.
  const auto touchMouse = [&](Uint32 type, int mx, int my) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = SDL_TOUCH_MOUSEID;
      e.motion.x = mx;
      e.motion.y = my;
    } else {
      e.button.which = SDL_TOUCH_MOUSEID;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = mx;
      e.button.y = my;
    }
    Push(e);
  };
  list->SetVerticalNormalizedPosition(0.5f);
  const float before = list->verticalNormalizedPosition();
  const int fy = tapped->box.y + tapped->box.height / 2;
  finger(SDL_FINGERDOWN, 7, *tapped, 10);
  touchMouse(SDL_MOUSEBUTTONDOWN, tapped->box.x + 10, fy);
  finger(SDL_FINGERMOTION, 7, *tapped, 30);
  for (int step = 1; step <= 5; ++step) touchMouse(SDL_MOUSEMOTION, tapped->box.x + 10, fy + 20 * step);
  ASSERT_TRUE(window.PumpEvents());
  engine.Tick(1.0 / 30);
  EXPECT_EQ(Input::touchCount(), 0) << "a finger on the list reached the map";
  EXPECT_GT(list->verticalNormalizedPosition(), before) << "the finger did not drag the list";
  touchMouse(SDL_MOUSEBUTTONUP, tapped->box.x + 10, fy + 100);
  finger(SDL_FINGERUP, 7, *tapped, 30);
  finger(SDL_FINGERDOWN, 8, *tapped, -12);  // left of the list, in the margin
  ASSERT_TRUE(window.PumpEvents());
  engine.Tick(1.0 / 30);
  EXPECT_EQ(Input::touchCount(), 1);
  window.Close();
}

// Tab onto a field a list has scrolled out of view scrolls the list until the field shows.
TEST_F(WindowTest, TabBringsAFieldOfAScrolledListIntoView) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* screen = Screen("Profile");
  platform::GameObject* edit = scene::MakeNode(engine, screen, "Edit");
  scene::PlaceFromTop(*edit, 24, 100, 492, 300);
  auto* list = edit->AddComponent<platform::ui::ScrollRect>();
  list->verticalScrollbar = scene::MakeNode(engine, screen, "Bar")->AddComponent<platform::ui::Scrollbar>();
  std::vector<platform::ui::InputField*> fields;
  for (int i = 0; i < 12; ++i)
    fields.push_back(scene::MakeInput(engine, &edit->transform(), "F" + std::to_string(i), "Field"));
  engine.Tick(1.0 / 30);
  window.Present(engine);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    Key(SDLK_TAB);
    Pump(window);
    ASSERT_EQ(KeyFocus(window), fields[i]);
    window.Present(engine);
    const UiRow* row = RowOf(window, &fields[i]->gameObject());
    ASSERT_NE(row, nullptr);
    const platform::render::PixelRect viewport = window.renderer()->layout().scrollViews()[0].viewport;
    EXPECT_GE(row->box.y, viewport.y - 1);
    EXPECT_LE(row->box.y + row->box.height, viewport.y + viewport.height + 1);
  }
  EXPECT_LT(list->verticalNormalizedPosition(), 0.05f) << "the last field is not near the list's end";
  Key(SDLK_TAB);  // round to the first again
  Pump(window);
  window.Present(engine);
  EXPECT_EQ(list->verticalNormalizedPosition(), 1.0f);
  window.Close();
}

// Escape presses the cancel button of the panel in front (the forgot-password card's Close);
// with no panel open it does nothing.
TEST_F(WindowTest, EscapeClosesThePanelInFrontThroughItsCancelButton) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* login = Screen("Login");
  auto* email = scene::MakeInput(engine, login, "Email", "E-mail address");
  platform::GameObject* panel = scene::MakeNode(engine, login, "ForgotPassword");
  auto* address = scene::MakeInput(engine, &panel->transform(), "Email", "E-mail address");
  auto* close = scene::MakeTextButton(engine, &panel->transform(), "CloseButton", "Close");
  close->isCancel = true;
  close->onClick.AddListener([&] { panel->SetActive(false); });
  engine.Tick(1.0 / 30);
  window.Present(engine);

  Click(*RowOf(window, &address->gameObject()));
  Pump(window);
  ASSERT_EQ(KeyFocus(window), address);
  Key(SDLK_ESCAPE);
  Pump(window);
  EXPECT_FALSE(panel->activeSelf()) << "Escape left the panel open";
  EXPECT_EQ(KeyFocus(window), nullptr);

  Click(*RowOf(window, &email->gameObject()));
  Pump(window);
  Key(SDLK_ESCAPE);
  Pump(window);
  EXPECT_FALSE(panel->activeSelf()) << "Escape opened something";
  window.Close();
}

// Over a popup whose message is longer than its card the wheel, a drag and Page Up/Down
// scroll the message, and reach nothing behind the popup's overlay.
TEST_F(WindowTest, TheWheelADragAndPageKeysScrollALongPopup) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  Screen("Login");
  platform::nav::Popup* popup = scene::MakePopup(engine, popups, "Message");
  std::string text;
  for (int i = 0; i < 300; ++i) text += "reward" + std::to_string(i) + " ";
  popup->SetLabels({text});
  engine.Tick(1.0 / 30);
  popup->Show();
  window.Present(engine);
  const auto panel = [&] { return window.renderer()->layout().popups().at(0); };
  ASSERT_GT(panel().maxScroll, 0);
  const int page = window.renderer()->layout().FrontPopupPage();
  ASSERT_GT(page, 0);
  const platform::render::PixelRect card = panel().box;
  const int x = card.x + card.width / 2, y = card.y + card.height / 3;

  auto wheel = [&](int wx, int wy, float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = wx;
    e.wheel.mouseY = wy;
    Push(e);
  };
  wheel(x, y, -1);
  Pump(window);
  const int wheeled = panel().scroll;
  EXPECT_GT(wheeled, 0) << "the wheel down did not scroll the message";
  wheel(x, y, 1);
  Pump(window);
  EXPECT_EQ(panel().scroll, 0);
  wheel(2, 2, -1);  // on the dimmed screen: nothing scrolls, nothing is pinched
  Pump(window);
  EXPECT_EQ(panel().scroll, 0);
  EXPECT_EQ(Input::touchCount(), 0);

  Key(SDLK_PAGEDOWN);
  Pump(window);
  EXPECT_EQ(panel().scroll, page);
  Key(SDLK_PAGEUP);
  Pump(window);
  EXPECT_EQ(panel().scroll, 0);

  // A drag up by 40 pixels moves the message up by as much, with no finger on the screen behind.
  Mouse(SDL_MOUSEBUTTONDOWN, x, y);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = x;
  move.motion.y = y - 40;
  Push(move);
  Pump(window);
  EXPECT_EQ(Input::touchCount(), 0);
  Mouse(SDL_MOUSEBUTTONUP, x, y - 40);
  Pump(window);
  EXPECT_EQ(panel().scroll, 40);
  EXPECT_TRUE(popup->IsShown());
  window.Close();
}

// Off the controls the mouse is a finger: a drag moves one touch, Ctrl+drag and the wheel
// move two apart or together, as a pinch does; lifting ends them.
TEST_F(WindowTest, TheMouseOffTheControlsIsAFingerAndCtrlOrTheWheelPinch) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 360, 640);
  ASSERT_TRUE(opened) << "SDL's " << CaseDriver() << " video driver is not available: " << opened.error();
  platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  engine.Tick(1.0 / 30);
  window.Present(engine);

  auto button = [&](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  };
  auto motion = [&](int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  };
  auto spread = [] { return (Input::GetTouch(0).position - Input::GetTouch(1).position).Length(); };
  auto frame = [&] {
    ASSERT_TRUE(window.PumpEvents());
    engine.Tick(1.0 / 30);
  };

  // A plain drag: one finger that follows the mouse.
  button(SDL_MOUSEBUTTONDOWN, 100, 300);
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  motion(140, 300);
  frame();
  EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 140);
  button(SDL_MOUSEBUTTONUP, 140, 300);
  frame();
  frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // Ctrl+drag away from the press point: two fingers spreading.
  SDL_SetModState(KMOD_LCTRL);
  button(SDL_MOUSEBUTTONDOWN, 180, 320);
  frame();
  SDL_SetModState(KMOD_NONE);
  ASSERT_EQ(Input::touchCount(), 2);
  const float before = spread();
  motion(220, 320);
  frame();
  EXPECT_GT(spread(), before);
  button(SDL_MOUSEBUTTONUP, 220, 320);
  frame();
  frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // A notch of the wheel up: two fingers down in one frame, apart in the next, then lifted.
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.preciseY = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  wheel.wheel.mouseX = 180;
  wheel.wheel.mouseY = 320;
  Push(wheel);
  frame();
  ASSERT_EQ(Input::touchCount(), 2);
  const float down = spread();
  frame();
  EXPECT_GT(spread(), down) << "fingers apart: zoom in";
  frame();
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
  window.Close();
}

// Typing arrives through SDL's text input, whatever the keyboard layout: composed text is
// shown before it is committed, Backspace and Delete take whole characters (Arabic letters are
// two bytes each), and the caret moves by characters.
TEST_F(WindowTest, TypingEditsTheFocusedFieldAtItsCaret) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* form = Screen("Search");
  auto* field = scene::MakeInput(engine, form, "Query", "Search");
  engine.Tick(1.0 / 30);
  window.Present(engine);
  Click(*RowOf(window, &field->gameObject()));
  Pump(window);
  ASSERT_EQ(window.renderer()->focus(), field);

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string text;
    std::size_t caret;  // bytes
    std::string shown;  // what the field displays
  };
  const Step steps[] = {
      {"typed Arabic", [] { Typed("سلا"); }, "سلا", 6, "سلا"},
      {"composing", [] { Composing("م"); }, "سلا", 6, "سلام"},
      {"keys wait while composing", [] { Key(SDLK_BACKSPACE); }, "سلا", 6, "سلام"},
      {"committed", [] { Typed("م"); }, "سلام", 8, "سلام"},
      {"backspace takes one letter", [] { Key(SDLK_BACKSPACE); }, "سلا", 6, "سلا"},
      {"caret back one letter", [] { Key(SDLK_LEFT); }, "سلا", 4, "سلا"},
      {"typed at the caret", [] { Typed("x"); }, "سلxا", 5, "سلxا"},
      {"delete after the caret", [] { Key(SDLK_DELETE); }, "سلx", 5, "سلx"},
      {"home", [] { Key(SDLK_HOME); }, "سلx", 0, "سلx"},
      {"backspace at the start", [] { Key(SDLK_BACKSPACE); }, "سلx", 0, "سلx"},
      {"delete takes one letter", [] { Key(SDLK_DELETE); }, "لx", 0, "لx"},
      {"end, then Latin beside Arabic", [] { Key(SDLK_END), Typed(" Cairo 2026"); }, "لx Cairo 2026", 14,
       "لx Cairo 2026"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Pump(window);
    EXPECT_EQ(field->text(), step.text);
    EXPECT_EQ(field->caret(), step.caret);
    EXPECT_EQ(field->DisplayText(), step.shown);
  }
}

// Tab and Shift+Tab walk the fields and buttons of the shown screen in order, round and round;
// Enter in a field ends the edit and presses the default button, Enter on a button presses
// that one, and Space presses the focused button.
TEST_F(WindowTest, TabWalksTheScreenAndEnterPressesTheDefaultButton) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* form = Screen("Login");
  auto* email = scene::MakeInput(engine, form, "Email", "E-mail address");
  auto* password = scene::MakeInput(engine, form, "Password", "Password");
  auto* remember = scene::MakeToggle(engine, form, "Remember", false);
  auto* forgot = scene::MakeButton(engine, form, "ForgotButton", "Forgot password?");
  auto* off = scene::MakeButton(engine, form, "Off", "Unavailable");
  off->interactable = false;  // not a stop either
  auto* login = scene::MakeButton(engine, form, "LoginButton", "Log in");
  login->isDefault = true;
  std::vector<std::string> pressed;
  forgot->onClick.AddListener([&] { pressed.emplace_back("forgot"); });
  login->onClick.AddListener([&] { pressed.emplace_back("login"); });
  email->onEndEdit.AddListener([&](const std::string& t) { pressed.push_back("end " + t); });
  engine.Tick(1.0 / 30);
  window.Present(engine);

  struct Step {
    const char* what;
    SDL_Keycode key;
    Uint16 mod;
    const platform::Component* focus;
  };
  const Step walk[] = {
      {"tab from nothing", SDLK_TAB, KMOD_NONE, email},
      {"tab", SDLK_TAB, KMOD_NONE, password},
      {"tab", SDLK_TAB, KMOD_NONE, remember},
      {"tab", SDLK_TAB, KMOD_NONE, forgot},
      {"tab", SDLK_TAB, KMOD_NONE, login},
      {"tab wraps", SDLK_TAB, KMOD_NONE, email},
      {"shift+tab wraps back", SDLK_TAB, KMOD_LSHIFT, login},
      {"shift+tab", SDLK_TAB, KMOD_LSHIFT, forgot},
  };
  for (const Step& step : walk) {
    SCOPED_TRACE(step.what);
    Key(step.key, step.mod);
    Pump(window);
    EXPECT_EQ(KeyFocus(window), step.focus);
  }
  Key(SDLK_RETURN);
  Pump(window);
  Key(SDLK_SPACE);
  Pump(window);
  EXPECT_EQ(pressed, (std::vector<std::string>{"forgot", "forgot"})) << "Enter or Space missed the focused button";

  // Space flips the focused toggle.
  Key(SDLK_TAB, KMOD_LSHIFT);
  Pump(window);
  ASSERT_EQ(KeyFocus(window), remember);
  Key(SDLK_SPACE);
  Pump(window);
  EXPECT_TRUE(remember->isOn());

  pressed.clear();
  Key(SDLK_TAB, KMOD_LSHIFT);
  Key(SDLK_TAB, KMOD_LSHIFT);
  Pump(window);
  ASSERT_EQ(KeyFocus(window), email);
  Typed("ada");
  Key(SDLK_RETURN);
  Pump(window);
  EXPECT_EQ(pressed, (std::vector<std::string>{"end ada", "login"}));
  EXPECT_EQ(KeyFocus(window), nullptr);

  // With nothing focused Enter still presses the default; without a default, nothing.
  pressed.clear();
  Key(SDLK_KP_ENTER);
  Pump(window);
  login->isDefault = false;
  Key(SDLK_RETURN);
  Pump(window);
  EXPECT_EQ(pressed, std::vector<std::string>{"login"});
}

// While a popup is shown the keys act inside it: Tab walks only its buttons, Enter presses its
// default, and Escape hides it (the one in front first).
TEST_F(WindowTest, KeysActInsideThePopupInFrontAndEscapeHidesIt) {
  ScopedEnv driver("SDL_VIDEODRIVER", CaseDriver());
  Window window;
  if (!OpenForCase(window)) return;
  platform::Transform* form = Screen("Login");
  auto* email = scene::MakeInput(engine, form, "Email", "E-mail address");
  auto* login = scene::MakeButton(engine, form, "LoginButton", "Log in");
  login->isDefault = true;
  platform::nav::Popup* message = scene::MakePopup(engine, popups, "Message");
  auto* ok = message->content->transform().Find("Ok")->gameObject().GetComponent<platform::ui::Button>();
  auto* retry = scene::MakeButton(engine, &message->content->transform(), "Retry", "Try again");
  retry->isDefault = true;
  int logins = 0, retries = 0;
  login->onClick.AddListener([&] { ++logins; });
  retry->onClick.AddListener([&] { ++retries; });
  engine.Tick(1.0 / 30);
  message->Show();
  window.Present(engine);

  Key(SDLK_TAB);
  Pump(window);
  EXPECT_EQ(KeyFocus(window), ok);
  Key(SDLK_TAB);
  Pump(window);
  EXPECT_EQ(KeyFocus(window), retry);
  Key(SDLK_TAB);
  Pump(window);
  EXPECT_EQ(KeyFocus(window), ok) << "Tab left the popup";

  Key(SDLK_ESCAPE);
  Pump(window);
  Key(SDLK_RETURN);
  Pump(window);
  EXPECT_FALSE(message->IsShown());
  EXPECT_EQ(logins, 1) << "Enter after the popup closed should press the screen's default";
  EXPECT_EQ(retries, 0);

  message->Show();
  window.Present(engine);
  Key(SDLK_RETURN);
  Pump(window);
  EXPECT_EQ(retries, 1);
  EXPECT_TRUE(message->IsShown()) << "the popup's own button keeps it up";

  Key(SDLK_ESCAPE);
  Pump(window);
  Key(SDLK_ESCAPE);  // nothing in front any more: no effect
  Pump(window);
  EXPECT_FALSE(message->IsShown());
  Key(SDLK_TAB);
  Pump(window);
  EXPECT_EQ(KeyFocus(window), email);
}

}  // namespace
