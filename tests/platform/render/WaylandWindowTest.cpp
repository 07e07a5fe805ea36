// The window on a real Wayland compositor (a headless Weston, run through scripts/with-weston)
// whose shell gives it the whole of a phone's screen: the picture is drawn at the screen's
// pixels, the safe area grows with its scale, and fingers put on the compositor's touch screen
// press a button once, drag as one finger and pinch as two. Without a compositor the cases are
// skipped.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/SceneView.h"
#include "platform/render/Window.h"
#include "platform/ui/ScrollRect.h"
#include "scene/SceneKit.h"

namespace {

using platform::Input;
using platform::render::UiRow;
using platform::render::Window;

class WaylandWindowTest : public ::testing::Test {
 protected:
  // The corner taps that wait for the compositor use fingers of their own, from this one up.
  static constexpr int kFirstProbeFinger = 100;

  void SetUp() override {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* screen = std::getenv("WM_WESTON_SCREEN");
    const char* touch = std::getenv("WM_WESTON_TOUCH_FIFO");
    if (!driver || std::string(driver) != "wayland" || !std::getenv("WAYLAND_DISPLAY") || !screen || !touch)
      GTEST_SKIP() << "needs a headless Weston: run through scripts/with-weston";
    ASSERT_EQ(std::sscanf(screen, "%dx%d@%d", &pixelsWide, &pixelsHigh, &scale), 3) << screen;
    fifo = open(touch, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0) << "cannot write to " << touch;
    platform::device::Device::Reset();
    Input::Reset();

    platform::GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
    canvas->AddComponent<platform::render::SceneView>();
    platform::GameObject* screens = scene::MakeNode(engine, &canvas->transform(), "Screens");
    login = scene::MakeNode(engine, &screens->transform(), "Login");
    progress = scene::MakeNode(engine, &screens->transform(), "Progress");
    // A list of cards taller than the screen, shown by the case that scrolls it.
    platform::GameObject* cards = scene::MakeNode(engine, &progress->transform(), "Cards");
    scene::PlaceFromTop(*cards, 24, 120, 492, 600);
    list = cards->AddComponent<platform::ui::ScrollRect>();
    list->verticalScrollbar =
        scene::MakeNode(engine, &progress->transform(), "Bar")->AddComponent<platform::ui::Scrollbar>();
    for (int i = 0; i < 30; ++i) {
      cardButtons.push_back(scene::MakeButton(engine, &cards->transform(), "Card" + std::to_string(i), "Card"));
      cardButtons.back()->onClick.AddListener([this, i] { cardsPressed.push_back(i); });
    }
    progress->SetActive(false);
    button = scene::MakeButton(engine, &login->transform(), "LoginButton", "Log in");
    button->onClick.AddListener([this] { ++pressed; });

    window.SetSafeArea(platform::render::ScreenShape::kPhoneSafeArea);
    // Asked for the desktop's size: the phone's shell gives it the whole screen instead.
    const platform::Result<void> opened = window.Open("Waymark", 540, 960);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(PumpUntil([&] { return window.renderer()->width() == pixelsWide; }))
        << "the window never took the screen: drawn at " << window.renderer()->width() << "x"
        << window.renderer()->height();
  }
  void TearDown() override {
    window.Close();
    if (fifo >= 0) close(fifo);
    platform::device::Device::Reset();
    Input::Reset();
  }

  // Lets the window take what the compositor sent, and draws a frame.
  void Pump() {
    ASSERT_TRUE(window.PumpEvents());
    engine.Tick(1.0 / 30);
    window.Present(engine);
  }
  // Pumps until `done` holds; the compositor answers in its own time, so the wait is long.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump();
      if (HasFatalFailure()) return false;
      SDL_Delay(5);
    }
    return true;
  }
  // Tells the compositor's touch screen what a finger does, at picture pixels.
  void Touch(const std::string& what, int id, float x = 0, float y = 0) {
    std::string line = what + " " + std::to_string(id);
    if (what != "up")
      line += " " + std::to_string(x / static_cast<float>(scale)) + " " + std::to_string(y / static_cast<float>(scale));
    line += "\nframe\n";
    ASSERT_EQ(write(fifo, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  }
  // The compositor sends a finger to the window under it only once it has shown the window,
  // which it does in its own time: taps an empty corner, a new finger each time, until one
  // reaches SDL. The compositor keeps the order of what it is sent, so the taps sent after the
  // first that arrived all come after it: the wait goes on until the last one is lifted, or one
  // could land in the middle of a case's own touches and take SDL's mouse from its finger.
  bool UntilTouchesArrive() {
    struct Seen {
      int firstDown = -1;
      std::vector<int> lifted;
    } seen;
    const SDL_EventFilter watch = [](void* data, SDL_Event* e) {
      auto* s = static_cast<Seen*>(data);
      if (e->type == SDL_FINGERDOWN && s->firstDown < 0) s->firstDown = static_cast<int>(e->tfinger.fingerId);
      if (e->type == SDL_FINGERUP) s->lifted.push_back(static_cast<int>(e->tfinger.fingerId));
      return 1;
    };
    SDL_AddEventWatch(watch, &seen);
    int next = kFirstProbeFinger;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen.firstDown < 0 && std::chrono::steady_clock::now() < end) {
      Touch("down", next, 2, static_cast<float>(pixelsHigh) - 2);
      Touch("up", next);
      ++next;
      for (int i = 0; i < 20 && seen.firstDown < 0; ++i) {
        Pump();
        SDL_Delay(5);
      }
    }
    const int last = next - 1;
    const bool arrived = seen.firstDown >= 0 && PumpUntil([&] {
                           return std::find(seen.lifted.begin(), seen.lifted.end(), last) != seen.lifted.end();
                         });
    SDL_DelEventWatch(watch, &seen);
    for (int i = 0; i < 3; ++i) Pump();
    return arrived;
  }
  const UiRow* RowOf(const platform::GameObject* o) {
    for (const UiRow& row : window.renderer()->layout().rows())
      if (row.object.Get() == o) return &row;
    return nullptr;
  }
  // Where the finger lies in picture pixels, from the top left (the input layer counts from the
  // bottom left).
  float TouchY(int index) const { return static_cast<float>(pixelsHigh - 1) - Input::GetTouch(index).position.y; }

  int pixelsWide = 0, pixelsHigh = 0, scale = 1;
  int fifo = -1;
  platform::Engine engine;
  Window window;
  platform::GameObject* login = nullptr;
  platform::GameObject* progress = nullptr;
  platform::ui::Button* button = nullptr;
  int pressed = 0;
  platform::ui::ScrollRect* list = nullptr;
  std::vector<platform::ui::Button*> cardButtons;
  std::vector<int> cardsPressed;
};

TEST_F(WaylandWindowTest, ThePictureIsDrawnAtTheScreensPixelsInsideItsSafeArea) {
  EXPECT_EQ(window.renderer()->height(), pixelsHigh);
  EXPECT_EQ(Input::screenWidth(), pixelsWide);
  EXPECT_EQ(Input::screenHeight(), pixelsHigh);
  Pump();
  const auto& layout = window.renderer()->layout();
  const platform::render::Insets insets = platform::render::ScreenShape::kPhoneSafeArea;
  EXPECT_EQ(layout.safeInsets(), (platform::render::Insets{insets.top * scale, insets.right * scale,
                                                           insets.bottom * scale, insets.left * scale}));
  EXPECT_GE(layout.canvas().y, insets.top * scale);
  EXPECT_LE(layout.canvas().y + layout.canvas().height, pixelsHigh - insets.bottom * scale);
  EXPECT_EQ(layout.canvas().width, pixelsWide) << "the canvas should span the screen's width";
}

TEST_F(WaylandWindowTest, ATapPressesOnceAndFingersOnTheMapDragAndPinch) {
  ASSERT_TRUE(UntilTouchesArrive()) << "no finger on the touch screen ever reached the window";
  const UiRow* row = RowOf(&button->gameObject());
  ASSERT_NE(row, nullptr);
  const float bx = static_cast<float>(row->box.x) + static_cast<float>(row->box.width) / 2;
  const float by = static_cast<float>(row->box.y) + static_cast<float>(row->box.height) / 2;
  Touch("down", 0, bx, by);
  Touch("up", 0);
  ASSERT_TRUE(PumpUntil([&] { return pressed > 0; })) << "a tap on the button did not press it";
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_EQ(pressed, 1) << "one tap pressed the button more than once";
  EXPECT_EQ(Input::touchCount(), 0) << "a tap on a button reached the map behind it";

  // Low on the screen, off every control: the map's.
  const float x = static_cast<float>(pixelsWide) / 2, y = static_cast<float>(pixelsHigh) * 0.75f;
  Touch("down", 1, x, y);
  ASSERT_TRUE(PumpUntil([&] { return Input::touchCount() == 1; })) << "the finger never reached the map";
  EXPECT_NEAR(Input::GetTouch(0).position.x, x, scale);
  EXPECT_NEAR(TouchY(0), y, scale);
  Touch("motion", 1, x, y - 100);
  ASSERT_TRUE(PumpUntil([&] { return std::abs(TouchY(0) - (y - 100)) <= scale; })) << "the drag did not follow";
  EXPECT_EQ(Input::touchCount(), 1) << "the mouse made from the finger counted as a second one";

  // A second finger, then both apart: a pinch.
  Touch("down", 2, x + 40, y - 100);
  ASSERT_TRUE(PumpUntil([&] { return Input::touchCount() == 2; })) << "the second finger never arrived";
  const auto spread = [] {
    const platform::Vec2 a = Input::GetTouch(0).position, b = Input::GetTouch(1).position;
    return std::hypot(a.x - b.x, a.y - b.y);
  };
  const float before = spread();
  Touch("motion", 1, x - 100, y - 100);
  Touch("motion", 2, x + 140, y - 100);
  ASSERT_TRUE(PumpUntil([&] { return spread() > before + 150; })) << "the fingers never spread";
  EXPECT_EQ(pressed, 1);

  Touch("up", 1);
  Touch("up", 2);
  ASSERT_TRUE(PumpUntil([&] { return Input::touchCount() == 0; })) << "the fingers were never lifted";
  EXPECT_EQ(pressed, 1) << "lifting the fingers off the map pressed the button";
}

// The fingers SDL knows to be down, on every touch screen it has.
int FingersDown() {
  int down = 0;
  for (int i = 0; i < SDL_GetNumTouchDevices(); ++i) down += SDL_GetNumTouchFingers(SDL_GetTouchDevice(i));
  return down;
}

// A finger that drags a list scrolls it by as far as it moved, presses no card and never reaches
// the map behind; a tap on a card presses that card once.
TEST_F(WaylandWindowTest, AFingerScrollsAListAndATapPressesACard) {
  login->SetActive(false);
  progress->SetActive(true);
  ASSERT_TRUE(UntilTouchesArrive()) << "no finger on the touch screen ever reached the window";
  ASSERT_GT(list->overflow(), 600);
  const float unitPixels = window.renderer()->layout().scale();
  const UiRow* first = RowOf(&cardButtons[0]->gameObject());
  ASSERT_NE(first, nullptr);
  const float x = static_cast<float>(first->box.x) + static_cast<float>(first->box.width) / 2;
  const float y = static_cast<float>(first->box.y) + 300 * unitPixels;
  Touch("down", 3, x, y);
  for (int step = 1; step <= 10; ++step) Touch("motion", 3, x, y - 20 * unitPixels * static_cast<float>(step));
  const auto dragged = [&] { return (1 - list->verticalNormalizedPosition()) * list->overflow(); };
  // 200 units up, less the few before it counted as a drag.
  ASSERT_TRUE(PumpUntil([&] { return dragged() > 170; })) << "the list moved only " << dragged() << " units";
  EXPECT_LT(dragged(), 205);
  EXPECT_EQ(Input::touchCount(), 0) << "a finger on the list reached the map";
  Touch("up", 3);
  // The lift goes through the compositor: until SDL has it, a new finger would be a second
  // one, which no tap is made of.
  ASSERT_TRUE(PumpUntil([] { return FingersDown() == 0; })) << "the finger was never lifted";
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_TRUE(cardsPressed.empty()) << "a drag pressed the card it started on";
  EXPECT_EQ(Input::touchCount(), 0);

  // The lift may have flung the list on (on a loaded machine the finger's moves come in a burst,
  // which reads as a fast flick): the tap goes to a card the stopped list shows whole.
  list->StopGlide();
  Pump();
  const platform::render::ScrollView* view =
      window.renderer()->layout().ScrollViewOf(RowOf(&cardButtons[0]->gameObject()));
  ASSERT_NE(view, nullptr);
  int card = -1;
  const UiRow* tapped = nullptr;
  for (int i = 0; i < static_cast<int>(cardButtons.size()) && !tapped; ++i) {
    const UiRow* row = RowOf(&cardButtons[static_cast<size_t>(i)]->gameObject());
    if (row && row->box.y >= view->viewport.y &&
        row->box.y + row->box.height <= view->viewport.y + view->viewport.height) {
      card = i;
      tapped = row;
    }
  }
  ASSERT_NE(tapped, nullptr) << "the list shows no card whole";
  Touch("down", 4, static_cast<float>(tapped->box.x) + static_cast<float>(tapped->box.width) / 2,
        static_cast<float>(tapped->box.y) + static_cast<float>(tapped->box.height) / 2);
  Touch("up", 4);
  ASSERT_TRUE(PumpUntil([&] { return !cardsPressed.empty(); })) << "a tap on card " << card << " did not press it";
  for (int i = 0; i < 5; ++i) Pump();
  EXPECT_EQ(cardsPressed, std::vector<int>{card});
}

}  // namespace
