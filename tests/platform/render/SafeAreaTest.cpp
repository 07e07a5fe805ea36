// Every screen of the app's boot scene drawn on a phone held upright (at scale 2 and 3, with a
// status bar above and a gesture bar below, and with rounded corners at the sides), on the
// desktop's reference size and in a wider desktop window: each control and each text lies
// whole inside the safe area, none cut off by the screen's edge, and no screen is letterboxed
// above or below: on a screen longer than 9:16 the canvas spans the safe area's whole length and
// a list takes what it gains. And the screen flags read as a person means them, refusing what
// is no screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/backend/BackendSettings.h"
#include "app/calendar/CreatCalender.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Theme.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/ScrollRect.h"
#include "scene/BootScene.h"
#include "tests/support/LoopbackPort.h"

namespace platform::render {
// How gtest prints a rectangle that differs.
void PrintTo(PixelRect r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}";
}
}  // namespace platform::render

namespace {

using platform::render::Insets;
using platform::render::PixelRect;
using platform::render::RowKind;
using platform::render::ScreenShape;
using platform::render::UiRow;

bool Inside(PixelRect inner, PixelRect outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::string Describe(PixelRect r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

struct Screen {
  const char* name;
  int width, height;  // pixels
  Insets safeArea;    // pixels
};

void PrintTo(const Screen& s, std::ostream* out) { *out << s.name; }

// The boot scene with a backend nobody answers, in a settings folder of its own.
class BootSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A backend port nobody listens on, so nothing of the user's takes part.
    const int port = testsupport::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    app::BackendSettings::Current().BASEURL = base + "/api/";
    app::BackendSettings::Current().probeUrl = base + "/";
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-safe-area-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    settings = pattern;
    platform::storage::Storage::UseSettingsFolder(settings);
    platform::device::Device::Reset();
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  }
  void TearDown() override {
    engine.reset();
    app::BackendSettings::Current() = saved;
    std::error_code ec;
    std::filesystem::remove_all(settings, ec);
  }

  const app::BackendSettings saved = app::BackendSettings::Current();
  std::filesystem::path settings;
  std::unique_ptr<platform::Engine> engine;

  // Lets the boot screen hand over to the login form; answers the screens under the canvas.
  std::vector<platform::GameObject*> Screens() {
    for (int frame = 0; frame < 60; ++frame) engine->Tick(1.0 / 30);
    std::vector<platform::GameObject*> all;
    platform::GameObject* screens = engine->Find("Canvas/Screens");
    if (!screens) return all;
    for (platform::Transform* t : screens->transform().children())
      if (t->childCount() > 0) all.push_back(&t->gameObject());
    return all;
  }
};

class SafeAreaTest : public BootSceneTest, public ::testing::WithParamInterface<Screen> {};

// The surface's pixel rows of nothing but the letterbox's colour: bands the app leaves unused.
int LetterboxRows(const SDL_Surface& surface) {
  const auto letterbox = SDL_MapRGB(surface.format, platform::render::theme::kLetterbox.r,
                                    platform::render::theme::kLetterbox.g, platform::render::theme::kLetterbox.b);
  int bands = 0;
  for (int y = 0; y < surface.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
    bool band = true;
    for (int x = 0; x < surface.w && band; ++x) band = (row[x] & 0xFFFFFF) == letterbox;
    if (band) ++bands;
  }
  return bands;
}

// The pixels of row `y` in neither the screen's ground nor a sheet's surface colour.
int OffGroundPixels(const SDL_Surface& surface, int y) {
  namespace theme = platform::render::theme;
  const auto ground = SDL_MapRGB(surface.format, theme::kBackground.r, theme::kBackground.g, theme::kBackground.b);
  const auto sheet = SDL_MapRGB(surface.format, theme::kSurface.r, theme::kSurface.g, theme::kSurface.b);
  const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface.pixels) + y * surface.pitch);
  int off = 0;
  for (int x = 0; x < surface.w; ++x)
    if ((row[x] & 0xFFFFFF) != ground && (row[x] & 0xFFFFFF) != sheet) ++off;
  return off;
}

TEST_P(SafeAreaTest, EveryControlAndTextOfEveryScreenLiesWholeInsideTheSafeArea) {
  const Screen& s = GetParam();
  platform::render::Renderer renderer(s.width, s.height);
  renderer.layout().SetSafeArea(s.safeArea);
  const PixelRect safe{s.safeArea.left, s.safeArea.top, s.width - s.safeArea.left - s.safeArea.right,
                       s.height - s.safeArea.top - s.safeArea.bottom};
  // Longer than 9:16 (a phone's 1:2): the canvas is the safe area. Wider: it keeps the
  // reference shape, as long as the safe area, letterboxed at the sides.
  const bool tall = safe.height * 540 > safe.width * 960;
  // Show each screen alone.
  const std::vector<platform::GameObject*> all = Screens();
  ASSERT_FALSE(all.empty());
  int checked = 0;
  const std::filesystem::path shots = std::filesystem::path(WAYMARK_BIN_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(shots);
  for (platform::GameObject* screen : all) {
    const std::string path = screen->Path();
    SCOPED_TRACE(path);
    for (platform::GameObject* other : all) other->SetActive(other == screen);
    if (platform::nav::Popup* p = platform::nav::Popup::Find(app::names::popup::kInternet); p && p->IsShown())
      p->Hide();
    engine->Tick(1.0 / 30);
    if (!screen->activeInHierarchy()) continue;  // it handed over to another screen at once
    renderer.Render(*engine);
    const auto& layout = renderer.layout();
    EXPECT_EQ(layout.safeArea(), safe);
    EXPECT_TRUE(Inside(layout.canvas(), safe)) << "canvas " << Describe(layout.canvas());
    if (tall) {
      EXPECT_EQ(layout.canvas(), safe) << "canvas " << Describe(layout.canvas());
      EXPECT_GT(layout.canvasHeight(), platform::render::theme::kCanvasMinHeight);
    } else {
      EXPECT_EQ(layout.canvas().y, safe.y);
      EXPECT_EQ(layout.canvas().height, safe.height) << "canvas " << Describe(layout.canvas());
      EXPECT_FLOAT_EQ(layout.canvasHeight(), platform::render::theme::kCanvasMinHeight);
    }
    // No band above or below, not even under the status and gesture bars: every pixel row
    // shows some of the app.
    EXPECT_EQ(LetterboxRows(*renderer.surface()), 0);
    // Under the gesture bar the screen's ground or its bottom sheet runs on to the edge: no
    // strip of the map or the camera picture shows below the sheet.
    if (s.safeArea.bottom > 0 && layout.popups().empty()) {
      EXPECT_EQ(OffGroundPixels(*renderer.surface(), s.height - 1), 0) << "in the surface's last row";
    }
    for (const UiRow& row : layout.rows()) {
      const platform::GameObject* o = row.object.Get();
      if (!o || row.kind == RowKind::Image) continue;
      // A registration step's main action stays at the screen's foot, at any length.
      if (screen->name().starts_with("Register") && o->transform().parent() == &screen->transform() &&
          (o->name() == "NextButton" || o->name() == "RegisterButton")) {
        EXPECT_NEAR(
            row.box.y + row.box.height,
            safe.y + safe.height - layout.Scaled(platform::render::theme::kEdgeClear + platform::render::theme::kGap),
            1)
            << o->Path() << " at " << Describe(row.box);
      }
      // A row a scroll view holds shows only inside its view, which must itself be safe; the
      // rest must be whole on screen.
      const bool scrolled = row.clip != PixelRect{0, 0, s.width, s.height};
      const PixelRect shown = scrolled ? platform::render::Intersect(row.box, row.clip) : row.box;
      if (shown.width == 0 || shown.height == 0) continue;
      ++checked;
      EXPECT_TRUE(Inside(shown, safe)) << o->Path() << " at " << Describe(shown) << " outside the safe area "
                                       << Describe(safe);
      if (scrolled) {
        EXPECT_TRUE(Inside(row.clip, safe)) << o->Path() << "'s view " << Describe(row.clip);
      }
    }
    const std::string file = std::string(s.name) + "-" + screen->name() + ".png";
    EXPECT_TRUE(platform::render::WritePng(renderer, (shots / file).string()));
  }
  EXPECT_GT(checked, 20) << "too few controls and texts were laid out to judge";

  // A popup over a screen: its card and everything on it.
  platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
  ASSERT_NE(internet, nullptr);
  internet->Show();
  engine->Tick(1.0 / 30);
  renderer.Render(*engine);
  const auto& layout = renderer.layout();
  ASSERT_FALSE(layout.popups().empty());
  const platform::render::PopupPanel& card = layout.popups().back();
  EXPECT_TRUE(Inside(card.box, safe)) << "the popup's card at " << Describe(card.box);
  // Centred on the screen however long it is.
  EXPECT_NEAR(card.box.y + card.box.height / 2, safe.y + safe.height / 2, 2) << Describe(card.box);
  EXPECT_NEAR(card.box.x + card.box.width / 2, safe.x + safe.width / 2, 2) << Describe(card.box);
  ASSERT_GT(card.endRow, card.firstRow);
  for (std::size_t r = card.firstRow; r < card.endRow; ++r) {
    const UiRow& row = layout.rows()[r];
    const PixelRect shown = platform::render::Intersect(row.box, row.clip);
    if (shown.width > 0 && shown.height > 0) {
      EXPECT_TRUE(Inside(shown, safe)) << "popup row at " << Describe(shown);
    }
  }
}

// 360x720 points at scale 2 and 3 with a 32-point status bar and a 24-point gesture bar (and
// at scale 3 with rounded corners at the sides too), the desktop's reference window and a
// wider desktop window, with no insets.
INSTANTIATE_TEST_SUITE_P(Screens, SafeAreaTest,
                         ::testing::Values(Screen{"phone-x2", 720, 1440, {64, 0, 48, 0}},
                                           Screen{"phone-x3", 1080, 2160, {96, 0, 72, 0}},
                                           Screen{"phone-x3-corners", 1080, 2160, {120, 48, 96, 48}},
                                           Screen{"desktop", 540, 960, {0, 0, 0, 0}},
                                           Screen{"desktop-wide", 700, 1000, {0, 0, 0, 0}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// A month of a dozen visits, one a day, as the backend answers it (newest first).
std::string TwelveVisits() {
  std::string list;
  for (int day = 12; day >= 1; --day) {
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    if (!list.empty()) list += ",";
    list += R"({"id":")" + std::to_string(day) + R"(","name":"Temple )" + dd + R"(","place_id":"p)" + dd +
            R"(","dark_image":"","light_image":"","date":"2027-01-)" + dd +
            R"(","start_time":"10:00","end_time":"11:00","day":"Monday","status":"booked",)"
            R"("category":{"category_name":"Temples","category_dark_image":"","category_light_image":""}})";
  }
  return R"({"status_code":"1","message":"ok","checkin_data":[)" + list + "]}";
}

// The visit cards drawn whole on the calendar screen at that size, and the list's view.
struct CalendarSeen {
  int wholeCards = 0;
  PixelRect view;
  PixelRect safe;
  int edgeClear = 0;  // the units kept clear at the bottom edge, in pixels
};

CalendarSeen DrawCalendar(platform::Engine& engine, int width, int height, Insets insets) {
  platform::render::Renderer renderer(width, height);
  renderer.layout().SetSafeArea(insets);
  renderer.Render(engine);
  CalendarSeen seen;
  const auto& layout = renderer.layout();
  seen.safe = layout.safeArea();
  seen.edgeClear = layout.Scaled(platform::render::theme::kEdgeClear);
  for (const auto& view : layout.scrollViews())
    if (const platform::ui::ScrollRect* list = view.list.Get(); list && list->gameObject().name() == "Days")
      seen.view = view.viewport;
  for (const UiRow& row : layout.rows()) {
    const platform::GameObject* o = row.object.Get();
    if (!o || o->name() != "Card" || row.kind != RowKind::Image) continue;
    if (platform::render::Intersect(row.box, row.clip) == row.box && Inside(row.box, seen.safe)) ++seen.wholeCards;
  }
  return seen;
}

// A phone's 1:2 screen is longer than the reference canvas: the calendar's list runs down to
// the screen's bottom and shows more of a long month than at 9:16, the rest a scroll away.
TEST_F(BootSceneTest, TheCalendarsListTakesTheLengthATallerScreenGives) {
  const std::vector<platform::GameObject*> all = Screens();
  platform::GameObject* calendar = engine->Find(app::names::ScreenPath(app::names::screen::kCalendar));
  ASSERT_NE(calendar, nullptr);
  for (platform::GameObject* other : all) other->SetActive(other == calendar);
  if (platform::nav::Popup* p = platform::nav::Popup::Find(app::names::popup::kInternet); p && p->IsShown()) p->Hide();
  engine->Tick(1.0 / 30);
  app::CreatCalender::Instance().CalenderResponse(TwelveVisits());
  engine->Tick(1.0 / 30);

  const CalendarSeen reference = DrawCalendar(*engine, 540, 960, {});
  const CalendarSeen phone = DrawCalendar(*engine, 720, 1440, {});
  const CalendarSeen notched = DrawCalendar(*engine, 1080, 2160, {96, 0, 72, 0});
  EXPECT_GT(reference.wholeCards, 0);
  EXPECT_LT(reference.wholeCards, 12) << "the month should be longer than the screen";
  EXPECT_GT(phone.wholeCards, reference.wholeCards);
  EXPECT_GT(notched.wholeCards, reference.wholeCards);
  for (const CalendarSeen* seen : {&reference, &phone, &notched}) {
    // The list's view ends where the screen's bottom edge is kept clear, at any length.
    EXPECT_NEAR(seen->view.y + seen->view.height, seen->safe.y + seen->safe.height - seen->edgeClear, 1)
        << "the list's view " << Describe(seen->view) << " in " << Describe(seen->safe);
  }
}

TEST(ScreenShapeTest, FlagsReadAsMeantAndWhatIsNoScreenIsRefused) {
  struct Case {
    const char* screen;
    const char* safeArea;
    bool ok;
    ScreenShape shape;
  };
  const Case cases[] = {
      {"desktop", "", true, {540, 960, {0, 0, 0, 0}}},
      {"", "", true, {540, 960, {0, 0, 0, 0}}},
      {"phone", "", true, {360, 720, ScreenShape::kPhoneSafeArea}},
      {"phone", "40,8,30,8", true, {360, 720, {40, 8, 30, 8}}},
      {"phone", "0,0,0,0", true, {360, 720, {0, 0, 0, 0}}},
      {"412x915", "", true, {412, 915, {0, 0, 0, 0}}},
      {"desktop", "10,0,10,0", true, {540, 960, {10, 0, 10, 0}}},
      {"tablet", "", false, {}},
      {"360x", "", false, {}},
      {"x720", "", false, {}},
      {"0x720", "", false, {}},
      {"360x720x2", "", false, {}},
      {"-360x720", "", false, {}},
      {"360 x720", "", false, {}},
      {"99999999999x720", "", false, {}},
      {"phone", "32,0,24", false, {}},
      {"phone", "32,0,24,0,1", false, {}},
      {"phone", "32,-1,24,0", false, {}},
      {"phone", "32,,24,0", false, {}},
      {"phone", "a,0,24,0", false, {}},
      {"phone", "400,0,400,0", false, {}},  // nothing left between the bars
      {"phone", "0,180,0,180", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--screen '") + c.screen + "' --safe-area '" + c.safeArea + "'");
    const auto parsed = ScreenShape::Parse(c.screen, c.safeArea);
    ASSERT_EQ(static_cast<bool>(parsed), c.ok) << (parsed ? std::string("read") : parsed.error());
    if (parsed) {
      EXPECT_EQ(*parsed, c.shape);
    } else {
      EXPECT_FALSE(parsed.error().empty());
    }
  }
}

}  // namespace
