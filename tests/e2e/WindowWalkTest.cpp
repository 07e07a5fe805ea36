// A person's walk through the app in a real window on a real X server (run through
// scripts/with-xvfb), against the reference server with its demo data in this process: every
// step goes through the X server as a mouse and a keyboard would send it, and every check reads
// what the window shows or what the scene holds. Without an X server the case is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/Input.h"
#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GeocoderService.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/nav/Popup.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/MapLayer.h"
#include "platform/render/SceneView.h"
#include "platform/render/TextLayout.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "scene/MainScreens.h"
#include "server/core/DemoAccount.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "tests/support/AppWindowOnX.h"
#include "tests/support/DemoServer.h"
#include "tests/support/XServerClient.h"

namespace {

using platform::GameObject;
using platform::Texture;
using platform::render::UiRow;
using testsupport::XServerClient;

// Seconds in a frame, given both to OpenOnX and to WindowFramesUntil so that the window is opened
// and driven with one step.
constexpr double kFrame = 1.0 / 30;
// Where the demo user stands: downtown Cairo, by the demo places.
constexpr double kDemoLatitude = 30.04784;
// The wheel step projects this same pair to work out where the dot should be, so the location
// source and that check must keep sharing these constants.
constexpr double kDemoLongitude = 31.23369;

// The channels are widened from bytes to int, so the differences taken below can go negative
// before std::abs. Alpha is dropped.
struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Rows lie one after another, four bytes to a pixel: in a picture 540 wide, (10, 2) starts at byte
// (2 * 540 + 10) * 4 = 4360. Nothing checks the bounds, so x and y must lie inside the picture.
Rgb PixelAt(const Texture& t, int x, int y) {
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + static_cast<std::size_t>(x)) * 4;
  return {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2]};
}

// How far apart two pictures are when the second is the first moved by (dx, dy): the mean
// difference per channel over the pixels of `area` that both cover.
double MovedDifference(const Texture& before, const Texture& after, int dx, int dy, int left, int top, int right,
                       int bottom) {
  double sum = 0;
  long n = 0;
  // Steps of two in both directions read a quarter of the pixels, which is plenty for a mean.
  for (int y = top; y < bottom; y += 2)
    for (int x = left; x < right; x += 2) {
      const int mx = x + dx, my = y + dy;
      // A pixel whose moved place falls outside the area is left out. For the area 0..360 by
      // 110..590 moved by (-90, 60), x from 90 and y below 530 remain: 135 * 210 = 28350 sampled
      // pixels.
      if (mx < left || my < top || mx >= right || my >= bottom) continue;
      const Rgb a = PixelAt(before, x, y), b = PixelAt(after, mx, my);
      sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      ++n;
    }
  // With no overlap there is nothing to compare, and the huge value makes that read as a bad match
  // where 0 would read as a perfect one. Otherwise channel differences of 3, 0 and 6 at a single
  // pixel give 3.
  return n == 0 ? 1e9 : sum / (3.0 * static_cast<double>(n));
}

// The middle of the user's dot (blue, ringed in white), or (-1, -1) when none is drawn.
struct Spot {
  // Negative means not found; callers test x alone, since a dot that is found has both coordinates
  // at 0 or above.
  double x = -1, y = -1;
};
Spot UserDot(const Texture& t, int left, int top, int right, int bottom) {
  double sx = 0, sy = 0;
  long n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const Rgb p = PixelAt(t, x, y);
      // Each channel may be up to 11 off, so red 19 to 41, green 99 to 121 and blue 219 to 241
      // pass. The commas keep both sums and the count under the one if.
      if (std::abs(p.r - 30) < 12 && std::abs(p.g - 110) < 12 && std::abs(p.b - 230) < 12) sx += x, sy += y, ++n;
    }
  // A handful of matching pixels is not taken for the dot. The result is the mean of all matches,
  // with no grouping, so the area passed in should hold no other patch of this blue, such as a
  // button.
  if (n < 20) return {};
  return {sx / static_cast<double>(n), sy / static_cast<double>(n)};
}

// Kept in the build folder to look at.
void WritePicture(const Texture& t, const std::string& name) {
  // A picture that cannot be encoded is dropped without failing the test, since no check depends
  // on the written files.
  const platform::Result<std::vector<std::uint8_t>> png = platform::EncodePng(t);
  if (!png) return;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement. A
  // picture left by an earlier run is overwritten.
  std::ofstream(std::string(WAYMARK_BIN_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

class WindowWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT ends SetUp here and keeps the test body from running, but
    // GoogleTest still calls TearDown. Clean-up can therefore meet a null client and engine, a
    // window never opened and a server never started.
    if (const std::string why = testsupport::WhyNoXServer(); !why.empty()) GTEST_SKIP() << why;
    platform::Result<std::unique_ptr<XServerClient>> connected = XServerClient::Connect();
    ASSERT_TRUE(connected) << connected.error();
    x = std::move(*connected);

    backend.options.threads = 8;
    backend.options.baseMapPath = WM_BASEMAP_FILE;
    backend.options.gazetteerPath = WM_GAZETTEER_INDEX;
    const platform::Result<void> started = backend.Start();
    ASSERT_TRUE(started) << started.error();

    // The addresses are read from the server after Start has succeeded, as is the port for the
    // tile template below. The settings are process-wide, which is why TearDown puts the saved
    // ones back.
    app::BackendSettings settings;
    settings.BASEURL = backend.BaseUrl();
    settings.probeUrl = backend.ProbeUrl();
    settings.USERTOKEN = server::kDefaultToken;
    app::BackendSettings::Current() = settings;
    platform::web::WebSettings web = savedWeb;
    web.reuseConnections = false;  // the server stops at once between runs
    platform::web::SetWebSettings(web);
    platform::storage::Storage::UseSettingsFolder(backend.Folder() / "settings");
    scene::SetTileUrlTemplate("http://127.0.0.1:" + std::to_string(backend.Port()) + "/tiles/{z}/{x}/{y}.png");
    scene::SetTileCacheFolder("");
    // The reset precedes SetSource, so the fixed location is set on the device that Current
    // returns from then on.
    platform::device::Device::Reset();
    platform::device::Device::Current().location.SetSource(std::make_unique<platform::device::FixedLocationSource>(
        platform::device::LocationFix{kDemoLatitude, kDemoLongitude, 0, 5, 0}));
    platform::Input::Reset();
    // The search's map places come from the embedded gazetteer, as in the app.
    platform::map::GeocoderService::Use(std::make_unique<platform::map::GazetteerGeocoder>(WM_GAZETTEER_INDEX));

    // The engine comes after the settings, storage folder, tile address, location and geocoder are
    // in place, so that the boot scene finds them from its first moment. The scenes must be
    // registered before one is loaded by name.
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
    // The size matters beyond this call: the wheel step passes 540 by 960 to MapLayer::ViewOf, and
    // the map areas searched for the dot are pixel ranges within it. Changing it means changing
    // those too.
    const platform::Result<unsigned long> opened =
        testsupport::OpenOnX(*x, window, *engine, "Waymark walk", 540, 960, kFrame);
    ASSERT_TRUE(opened) << opened.error();
    shown = *opened;
    // Type and Key name no window, so the keystrokes reach this one through its having the
    // keyboard focus.
    x->Focus(shown);
  }
  void TearDown() override {
    // The window goes first because its frames run the engine, then the engine, then the server it
    // talks to. The global settings are restored once nothing is left running that could read
    // them.
    window.Close();
    engine.reset();
    backend.Stop();
    x.reset();
    scene::SetTileUrlTemplate("");
    app::BackendSettings::Current() = saved;
    platform::web::SetWebSettings(savedWeb);
    platform::device::Device::Reset();
    platform::Input::Reset();
    platform::map::GeocoderService::Use(nullptr);
    platform::storage::Storage::UseSettingsFolder(platform::storage::StoredSettings::DefaultFolder());
  }

  // Frames in real time, with what the X server delivered, until `done` holds. The bound is
  // generous: a loaded machine under a sanitizer draws a frame in far more than 1/30 s.
  bool FramesUntil(const std::function<bool()>& done, double seconds = 60) {
    return testsupport::WindowFramesUntil(window, *engine, done, kFrame, seconds);
  }
  void Frames(int n) {
    // The condition holds at once, so each round asks for no more than the least WindowFramesUntil
    // runs; the callers use this to let input and layout settle.
    for (int i = 0; i < n; ++i) FramesUntil([] { return true; });
  }

  GameObject* Find(const std::string& path) const { return engine->Find(path); }
  bool Shown(const std::string& path) const {
    // An object that does not exist counts as not shown, so a wait may start before its screen has
    // been created.
    GameObject* o = Find(path);
    return o && o->activeInHierarchy();
  }
  static std::string Screen(const char* name) { return app::names::ScreenPath(name); }

  // The laid-out row of the object at `path`, or null while it is not drawn.
  const UiRow* RowOf(const std::string& path) {
    // The pointer leads into the renderer's current rows and should not be kept across frames,
    // which may lay them out again. The first row with a matching path wins.
    for (const UiRow& row : window.renderer()->layout().rows())
      if (const GameObject* o = row.object.Get(); o && o->Path() == path) return &row;
    return nullptr;
  }
  // Clicks the middle of what is drawn for `path`, once a click there reaches it: as a person
  // waits for a busy sign to go before tapping.
  void ClickOn(const std::string& path) {
    // The coordinates live outside the lambda, which rewrites them on each pass, so the click uses
    // the place found in the pass that succeeded. A row at x 20 and 101 wide gives 20 + 50 = 70.
    int cx = 0, cy = 0;
    ASSERT_TRUE(FramesUntil([&] {
      const UiRow* row = RowOf(path);
      if (!row) return false;
      cx = row->box.x + row->box.width / 2;
      cy = row->box.y + row->box.height / 2;
      // The row found at the point is compared by object. While a popup or another control covers
      // the middle, the hit is a different object and the wait goes on.
      const UiRow* hit = window.renderer()->layout().RowAt(cx, cy);
      return hit && hit->object.Get() == row->object.Get();
    })) << path
        << " is never drawn where a click reaches it";
    x->Click(shown, cx, cy);
    Frames(2);
  }
  void Type(const std::string& text) {
    // A failed ASSERT in a helper returns from the helper alone; the test body carries on and
    // fails further at its next check.
    const platform::Result<void> typed = x->Type(text);
    ASSERT_TRUE(typed) << typed.error();
    Frames(2);
  }
  void Key(const std::string& keysym) {
    const platform::Result<void> pressed = x->Key(keysym);
    ASSERT_TRUE(pressed) << pressed.error();
    Frames(2);
  }
  // A drag with the left button from (x0, y0) by (dx, dy), in steps a frame apart.
  void Drag(int x0, int y0, int dx, int dy, int steps = 8) {
    // The pointer rests at the start for a frame before the button goes down, so the press lands
    // there and not where the last action left the pointer.
    x->MoveTo(shown, x0, y0);
    Frames(1);
    x->LeftButton(true);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing keeps the steps even: with dx -90 and 8 steps, the third is
      // -270 / 8 = -33. Dividing i by steps first would give 0 until the last step. The final step
      // lands on the full distance.
      x->MoveTo(shown, x0 + dx * i / steps, y0 + dy * i / steps);
      Frames(1);
    }
    x->LeftButton(false);
    Frames(2);
  }
  Texture OnScreen() const { return x->Grab(shown); }

  std::string Label(const std::string& path) const {
    GameObject* o = Find(path);
    // A missing object and one without a Text both give an empty string, so a caller comparing two
    // labels should first check that one of them is not empty.
    auto* text = o ? o->GetComponent<platform::ui::Text>() : nullptr;
    return text ? text->text : std::string();
  }
  platform::nav::Popup* Popup(const char* name) const { return platform::nav::Popup::Find(name); }

  std::unique_ptr<XServerClient> x;
  // Taken when the fixture is constructed, before SetUp replaces the global values, so TearDown
  // has the originals to restore. The same holds for savedWeb.
  const app::BackendSettings saved = app::BackendSettings::Current();
  const platform::web::WebSettings savedWeb = platform::web::GetWebSettings();
  testsupport::DemoServer backend{"wm-walk"};
  std::unique_ptr<platform::Engine> engine;
  platform::render::Window window;
  unsigned long shown = 0;
};

// One continuous walk: each block starts on the screen and in the state the block before it left,
// from the login form to the map and back to the login form. Blocks cannot be reordered or run
// alone, and one that leaves a popup open or the keyboard in a field disturbs the next.
TEST_F(WindowWalk, APersonLogsInMovesTheMapUsesTheControlsAndLogsOut) {
  ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kLogin)); })) << "no login form";
  const std::string login = Screen(app::names::screen::kLogin);

  {
    SCOPED_TRACE("the forgot-password panel's long answer wraps in its popup; Escape closes both");
    ClickOn(login + "/ForgotButton");
    ASSERT_TRUE(FramesUntil([&] { return Shown(login + "/ForgotPassword"); })) << "no forgot-password panel";
    ClickOn(login + "/ForgotPassword/Email");
    Type(server::kDemoEmail);
    Key("Return");
    platform::nav::Popup* message = Popup(app::names::popup::kInternet);
    ASSERT_NE(message, nullptr);
    // IsShown speaks for the scene and popups() for the layout, which may lag behind it. Both must
    // hold, because back() is taken from popups() below and must not be called on an empty list.
    ASSERT_TRUE(FramesUntil([&] { return message->IsShown() && !window.renderer()->layout().popups().empty(); }))
        << "no answer";
    Frames(2);
    const platform::render::PopupPanel& card = window.renderer()->layout().popups().back();
    // The answer takes several lines of the card, all inside it.
    int textRows = 0, tallest = 0;
    // The card's rows are the half-open range from firstRow to endRow in the shared list of rows;
    // those that are not labels are passed over.
    for (std::size_t i = card.firstRow; i < card.endRow; ++i) {
      const UiRow& row = window.renderer()->layout().rows()[i];
      if (row.kind != platform::render::RowKind::Label) continue;
      ++textRows;
      tallest = std::max(tallest, row.box.height);
      EXPECT_GE(row.box.x, card.box.x);
      EXPECT_LE(row.box.x + row.box.width, card.box.x + card.box.width);
      EXPECT_GE(row.box.y, card.box.y);
      EXPECT_LE(row.box.y + row.box.height, card.box.y + card.box.height) << "the text runs out of its card";
    }
    ASSERT_GT(textRows, 0);
    const int line = platform::render::TextLayout::LineHeight(static_cast<int>(
        std::lround(platform::render::UiLayout::FontPixels(17) * window.renderer()->layout().scale())));
    // A wrapped text is one row whose box grows with its lines, so height and not the number of
    // rows shows the wrapping. If a line is 20 pixels high, some label must reach 40.
    EXPECT_GE(tallest, 2 * line) << "the answer is drawn on one line";
    Key("Escape");
    EXPECT_TRUE(FramesUntil([&] { return !message->IsShown(); })) << "Escape left the popup";
    // The popup and the panel are separate layers, and one press may close just the upper one; the
    // second press below is for the panel.
    EXPECT_TRUE(Shown(login + "/ForgotPassword")) << "one Escape closed more than the popup";
    Key("Escape");
    EXPECT_TRUE(FramesUntil([&] { return !Shown(login + "/ForgotPassword"); })) << "Escape left the panel";
  }

  // Log in by typing, Enter in the password field pressing "Log in".
  ClickOn(login + "/Email");
  Type(server::kDemoEmail);
  ClickOn(login + "/Password");
  Type(server::kDemoPassword);
  Key("Return");
  ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kMap)); })) << "the login never led to the map";

  {
    SCOPED_TRACE("a name nobody has: the answer's popup lets the typing go on, and Escape puts it away");
    const std::string field = Screen(app::names::screen::kMap) + "/Search/SearchField";
    ClickOn(field);
    Type("97");
    platform::nav::Popup* message = Popup(app::names::popup::kInternet);
    ASSERT_TRUE(FramesUntil([&] { return message->IsShown(); })) << "no answer for the name";
    // These keys are sent while the popup is still up. Had it taken them, the field would still
    // read 97, so the check needs the whole 9731.
    Type("31");
    auto* input = Find(field)->GetComponent<platform::ui::InputField>();
    EXPECT_EQ(input->text(), "9731") << "the popup took the keyboard";
    Key("Escape");
    ASSERT_TRUE(FramesUntil([&] { return !message->IsShown(); }));
    ClickOn(Screen(app::names::screen::kMap) + "/Search/ClearButton");
    EXPECT_TRUE(FramesUntil([&] { return input->text().empty(); })) << "the clear control left the text";
    Key("Escape");  // the keyboard leaves the field
  }

  {
    SCOPED_TRACE("a drag moves the tiles and the user's dot together");
    // The open map between the search bar and the bottom sheet, left of the buttons on the
    // right edge.
    const int left = 0, top = 110, right = 360, bottom = 590;
    auto* tiles = Find(app::names::WorldPath(app::names::object::kMap))->GetComponent<platform::map::MapTiles>();
    ASSERT_NE(tiles, nullptr);
    const auto allTilesIn = [&] {
      // With no tile placed yet the loop would find nothing missing and report success, so an
      // empty list counts as not ready.
      if (!tiles->Cache() || tiles->Placements().empty()) return false;
      for (const auto& placed : tiles->Placements())
        if (!tiles->Cache()->Contains(placed.id)) return false;
      return true;
    };
    ASSERT_TRUE(FramesUntil([&] { return allTilesIn() && UserDot(OnScreen(), left, top, right, bottom).x >= 0; }))
        << "the map never showed its tiles and the user's dot";
    // A tile being in the cache does not mean it is on the screen yet; a few more frames let the
    // picture catch up before it is grabbed.
    Frames(3);
    const Texture before = OnScreen();
    const Spot dotBefore = UserDot(before, left, top, right, bottom);
    const int dx = -90, dy = 60;
    // Away from the dot, on the open map.
    const int fromX = dotBefore.x > 200 ? 100 : 300, fromY = dotBefore.y > 365 ? 200 : 500;
    Drag(fromX, fromY, dx, dy);
    // The drag brings new tiles into view, and they must have loaded before the second picture is
    // taken or the gaps would count as differences.
    ASSERT_TRUE(FramesUntil(allTilesIn));
    Frames(3);
    const Texture after = OnScreen();
    const Spot dotAfter = UserDot(after, left, top, right, bottom);
    EXPECT_NEAR(dotAfter.x - dotBefore.x, dx, 4) << "the dot did not follow the pointer";
    EXPECT_NEAR(dotAfter.y - dotBefore.y, dy, 4) << "the dot did not follow the pointer";
    WritePicture(before, "walk-map-before.png");
    WritePicture(after, "walk-map-after.png");
    const double still = MovedDifference(before, after, 0, 0, left, top, right, bottom);
    const double moved = MovedDifference(before, after, dx, dy, left, top, right, bottom);
    EXPECT_LT(moved, 4.0) << "the tiles did not move with the pointer (unmoved: " << still << ")";
    // The limit above would also pass on a blank or even picture, where any shift matches.
    // Requiring the unmoved comparison to be over three times worse rules that out: a moved
    // difference of 2 needs an unmoved one above 6, and 0 against 0 fails.
    EXPECT_LT(moved * 3, still) << "the picture did not move (moved: " << moved << ", unmoved: " << still << ")";
  }

  {
    SCOPED_TRACE("the wheel zooms in closer, and the dot stays where its position lies on the tiles");
    auto* map = Find(app::names::WorldPath(app::names::object::kMap))->GetComponent<platform::map::MapComponent>();
    auto* view = Find("Canvas")->GetComponent<platform::render::SceneView>();
    GameObject* camera = Find(app::names::object::kMainCameraPath);
    ASSERT_TRUE(map && view && camera);
    // The camera's height stands for the zoom, lower being closer. From a height of 100 the wait
    // below needs it under 80.
    const float heightBefore = camera->transform().position().y;
    // Around a point beside the dot, which then stays in view.
    const Spot near = UserDot(OnScreen(), 0, 110, 360, 590);
    ASSERT_GE(near.x, 0);
    x->Wheel(shown, static_cast<int>(near.x) + 30, static_cast<int>(near.y) + 30, 4);
    ASSERT_TRUE(FramesUntil([&] { return camera->transform().position().y < heightBefore * 0.8f; }))
        << "the wheel did not bring the map closer";
    Frames(3);
    // The view is read after the zoom has settled and no frame runs before the grab, so the
    // projected position and the picture belong to the same camera height.
    const platform::render::MapLayer::Drawn drawn = platform::render::MapLayer::ViewOf(*view, *map, 540, 960);
    const platform::Vec2 expected = platform::render::MapLayer::Project(drawn, {kDemoLatitude, kDemoLongitude});
    const Spot dot = UserDot(OnScreen(), 0, 110, 360, 590);
    ASSERT_GE(dot.x, 0) << "the dot left the open map";
    EXPECT_NEAR(dot.x, expected.x, 4);
    EXPECT_NEAR(dot.y, expected.y, 4);
  }

  {
    SCOPED_TRACE("the mode selector opens its list; its first entry leads to the scanner, and Back to the map");
    const std::string map = Screen(app::names::screen::kMap);
    const std::string positionBefore = Label(map + "/PositionLabel");
    // Without this, a label missing both before and after would compare as two empty strings and
    // pass the last check of this block.
    ASSERT_FALSE(positionBefore.empty()) << "no position shown";
    ClickOn(map + "/Mode");
    ASSERT_TRUE(FramesUntil([&] { return window.openList().isOpen(); })) << "the click did not open the list";
    EXPECT_TRUE(Shown(map)) << "a click on the selector left the map";
    // The entry is clicked by the coordinates of the placed list, worked out from the same layout
    // and open list the window holds, instead of by an object path as in ClickOn.
    const platform::render::DropdownOverlay overlay =
        platform::render::PlaceDropdownList(window.renderer()->layout(), window.openList());
    ASSERT_TRUE(overlay.shown);
    const platform::render::PixelRect first = overlay.EntryBox(window.openList(), 0);
    x->Click(shown, first.x + first.width / 2, first.y + first.height / 2);
    ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kScanner)); })) << "no scanner";
    ClickOn(Screen(app::names::screen::kScanner) + "/Back");
    ASSERT_TRUE(FramesUntil([&] { return Shown(map); })) << "Back from the scanner led elsewhere";
    EXPECT_TRUE(app::UIManager::Instance().HasUser()) << "Back from the scanner logged the user out";
    EXPECT_EQ(Label(map + "/PositionLabel"), positionBefore) << "Back from the scanner lost the position";
  }

  {
    SCOPED_TRACE("the wheel scrolls the 64 collectibles to their end");
    ClickOn(Screen(app::names::screen::kMap) + "/BottomDrawer/CollectibleProgressButton");
    const std::string screen = Screen(app::names::screen::kCollectibleProgress);
    GameObject* cards = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
      // Looked up anew in each pass, since the screen may not exist yet when the wait begins; the
      // last pass leaves the pointer for the steps below.
      cards = Find(screen + "/Cards");
      return cards && cards->transform().childCount() >= 64;
    })) << "the collectibles never came";
    Frames(2);
    auto* list = cards->GetComponent<platform::ui::ScrollRect>();
    ASSERT_NE(list, nullptr);
    GameObject* last = &cards->transform().children().back()->gameObject();
    platform::render::PixelRect viewport;
    // If no scroll view belongs to this list, the viewport keeps its initial value and the height
    // check below reports it.
    for (const auto& v : window.renderer()->layout().scrollViews())
      if (v.list.Get() == list) viewport = v.viewport;
    ASSERT_GT(viewport.height, 0) << "the list is not laid out as a scroll view";
    // Position 0 is the end of the list. The cap of 200 notches keeps a list that does not move
    // from looping forever.
    for (int notch = 0; notch < 200 && list->verticalNormalizedPosition() > 0; ++notch) {
      x->Wheel(shown, viewport.x + viewport.width / 2, viewport.y + viewport.height / 2, -1);
      // Read after the wheel event is sent but before a frame has run to handle it, so this is
      // still the old position. The wait's result is ignored: a notch without effect just leads to
      // the next.
      const float before = list->verticalNormalizedPosition();
      FramesUntil([&] { return list->verticalNormalizedPosition() != before; }, 5);
    }
    // The loop also stops at a negative position, so the exact comparison catches an overshoot as
    // well as a list that never arrived.
    EXPECT_EQ(list->verticalNormalizedPosition(), 0.0f) << "the list stopped short of its end";
    Frames(2);
    const UiRow* lastRow = nullptr;
    for (const UiRow& row : window.renderer()->layout().rows())
      if (row.object.Get() == last) lastRow = &row;
    ASSERT_NE(lastRow, nullptr) << "the last card is not drawn";
    // The card's top and bottom must both lie within the viewport; a card cut off at the edge
    // would not count as reached.
    EXPECT_GE(lastRow->box.y, viewport.y);
    EXPECT_LE(lastRow->box.y + lastRow->box.height, viewport.y + viewport.height) << "the last card is not in view";
    ClickOn(screen + "/BackButton");
    ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kMap)); }));
  }

  {
    SCOPED_TRACE("log out from the profile");
    ClickOn(Screen(app::names::screen::kMap) + "/ProfileButton");
    ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kProfile)); })) << "no profile";
    ClickOn(Screen(app::names::screen::kProfile) + "/LogoutButton");
    ASSERT_TRUE(FramesUntil([&] { return Shown(Screen(app::names::screen::kLogin)); })) << "logging out led elsewhere";
    auto* password = Find(Screen(app::names::screen::kLogin) + "/Password")->GetComponent<platform::ui::InputField>();
    ASSERT_NE(password, nullptr);
    // The login form must come back without the password typed at the start of the walk, or the
    // next person at the window could log in with it.
    EXPECT_EQ(password->text(), "");
    EXPECT_FALSE(Shown(Screen(app::names::screen::kMap)));
  }
}

}  // namespace
