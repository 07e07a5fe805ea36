// Every screen of the app's boot scene drawn on a phone held upright (at scale 2 and 3, with a
// status bar above and a gesture bar below) and on the desktop's reference size: each control
// and each text lies whole inside the safe area, none cut off by the screen's edge. And the
// screen flags read as a person means them, refusing what is no screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "tests/support/LoopbackPort.h"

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

class SafeAreaTest : public ::testing::TestWithParam<Screen> {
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
};

TEST_P(SafeAreaTest, EveryControlAndTextOfEveryScreenLiesWholeInsideTheSafeArea) {
  const Screen& s = GetParam();
  platform::render::Renderer renderer(s.width, s.height);
  renderer.layout().SetSafeArea(s.safeArea);
  const PixelRect safe{s.safeArea.left, s.safeArea.top, s.width - s.safeArea.left - s.safeArea.right,
                       s.height - s.safeArea.top - s.safeArea.bottom};
  // Let the boot screen hand over to the login form, then show each screen alone.
  for (int frame = 0; frame < 60; ++frame) engine->Tick(1.0 / 30);
  platform::GameObject* screens = engine->Find("Canvas/Screens");
  ASSERT_NE(screens, nullptr);
  std::vector<platform::GameObject*> all;
  for (platform::Transform* t : screens->transform().children())
    if (t->childCount() > 0) all.push_back(&t->gameObject());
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
    for (const UiRow& row : layout.rows()) {
      const platform::GameObject* o = row.object.Get();
      if (!o || row.kind == RowKind::Image) continue;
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
  ASSERT_GT(card.endRow, card.firstRow);
  for (std::size_t r = card.firstRow; r < card.endRow; ++r) {
    const UiRow& row = layout.rows()[r];
    const PixelRect shown = platform::render::Intersect(row.box, row.clip);
    if (shown.width > 0 && shown.height > 0) {
      EXPECT_TRUE(Inside(shown, safe)) << "popup row at " << Describe(shown);
    }
  }
}

// 360x720 points at scale 2 and 3 with a 32-point status bar and a 24-point gesture bar, and
// the desktop's reference window with no insets.
INSTANTIATE_TEST_SUITE_P(Screens, SafeAreaTest,
                         ::testing::Values(Screen{"phone-x2", 720, 1440, {64, 0, 48, 0}},
                                           Screen{"phone-x3", 1080, 2160, {96, 0, 72, 0}},
                                           Screen{"phone-x3-corners", 1080, 2160, {120, 48, 96, 48}},
                                           Screen{"desktop", 540, 960, {0, 0, 0, 0}}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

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
