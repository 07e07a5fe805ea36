#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/render/SceneView.h"
#include "platform/render/Window.h"
#include "platform/ui/ScrollRect.h"
#include "scene/SceneKit.h"

namespace {

using platform::Engine;
using platform::Input;
using platform::render::UiRow;
using platform::render::Window;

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
  static void Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    Push(e);
  }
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
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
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
  if (!opened) GTEST_SKIP() << "SDL's dummy video driver is not available: " << opened.error();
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
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 810, 1440);
  if (!opened) GTEST_SKIP() << "SDL's dummy video driver is not available: " << opened.error();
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

TEST_F(WindowTest, TheWheelPullsAListPastItsEnd) {
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  Window window;
  const platform::Result<void> opened = window.Open("Waymark", 360, 640);
  if (!opened) GTEST_SKIP() << "SDL's dummy video driver is not available: " << opened.error();

  platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
  platform::GameObject* screen = scene::MakeNode(engine, &screens->transform(), "History");
  auto* title = scene::MakeText(engine, &screen->transform(), "Title", "History");
  platform::GameObject* listObject = scene::MakeNode(engine, &screen->transform(), "List");
  auto* list = listObject->AddComponent<platform::ui::ScrollRect>();
  list->verticalScrollbar =
      scene::MakeNode(engine, &listObject->transform(), "Bar")->AddComponent<platform::ui::Scrollbar>();
  platform::GameObject* content = scene::MakeNode(engine, &listObject->transform(), "Content");
  auto* entry = scene::MakeText(engine, &content->transform(), "Entry", "Karnak Temple");
  engine.Tick(1.0 / 30);
  window.Present(engine);

  auto wheel = [&](const platform::ui::Text* over, float notches) {
    const UiRow* row = RowOf(window, &over->gameObject());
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
  const struct {
    const char* what;
    const platform::ui::Text* over;
    float from, notches, turned, after;
  } cases[] = {
      {"within the list", entry, 1.0f, -1, 0.5f, 0.5f},
      {"one notch past the end", entry, 0.0f, -1, -0.25f, 0.0f},
      {"one notch past the top", entry, 1.0f, 1, 1.25f, 1.0f},
      {"beside the list", title, 0.0f, -1, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list->SetVerticalNormalizedPosition(c.from);
    wheel(c.over, c.notches);
    ASSERT_TRUE(window.PumpEvents());
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), c.turned);
    engine.Tick(1.0 / 30);
    ASSERT_TRUE(window.PumpEvents());
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), c.after);
  }
  window.Close();
}

}  // namespace
