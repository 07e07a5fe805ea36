// The app's boot scene in a real window on a real X server (run through scripts/with-xvfb):
// every screen reaches the server as drawn, the login form on screen looks like its reference
// picture, and a click and typing sent through the server land on the button and the field
// drawn under them. Without an X server the cases are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/gallery/ImageLoader.h"
#include "platform/nav/Popup.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "scene/BootScene.h"
#include "tests/platform/render/ReferencePicture.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/XServerClient.h"

namespace {

using platform::render::UiRow;
using platform::render::Window;
using testsupport::XServerClient;

constexpr double kFrame = 1.0 / 30;

class XWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "x11" || !std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs a real X server: run through scripts/with-xvfb";
    platform::Result<std::unique_ptr<XServerClient>> connected = XServerClient::Connect();
    ASSERT_TRUE(connected) << connected.error();
    x = std::move(*connected);

    // A backend port that nobody listens on, so nothing of the user's takes part.
    const int port = testsupport::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    app::BackendSettings::Current().BASEURL = base + "/api/";
    app::BackendSettings::Current().probeUrl = base + "/";
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-xwindow-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    settings = pattern;
    platform::storage::Storage::UseSettingsFolder(settings);
    platform::device::Device::Reset();
    platform::Input::Reset();
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));

    // The reference size: the window shows the canvas pixel for pixel.
    const platform::Result<void> opened = window.Open("Waymark", 540, 960);
    ASSERT_TRUE(opened) << opened.error();
    Frame();
    ASSERT_TRUE(testsupport::RunFramesUntil(
        *engine, [&] { return (shown = x->FindWindow("Waymark")) != 0; }, 10, kFrame))
        << "the window never showed on the X server";
  }
  void TearDown() override {
    window.Close();
    engine.reset();
    x.reset();
    app::BackendSettings::Current() = saved;
    platform::device::Device::Reset();
    platform::Input::Reset();
    std::error_code ec;
    if (!settings.empty()) std::filesystem::remove_all(settings, ec);
  }

  void Frame() {
    window.PumpEvents();
    engine->Tick(kFrame);
    window.Present(*engine);
  }
  // Frames, with what the X server delivered, until `done` holds (at most 10 s).
  bool FramesUntil(const std::function<bool()>& done) {
    return testsupport::RunFramesUntil(
        *engine,
        [&] {
          window.PumpEvents();
          window.Present(*engine);
          return done();
        },
        10, kFrame);
  }
  // The login form alone: the refused backend's connectivity message, which comes up once the
  // start-up probe fails, is waited for and put away so that it covers nothing.
  platform::GameObject* ShowLoginForm() {
    platform::GameObject* login = engine->Find("Canvas/Screens/Login");
    if (!login) return nullptr;
    platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
    FramesUntil([&] { return login->activeInHierarchy() && (!internet || internet->IsShown()); });
    if (internet && internet->IsShown()) internet->Hide();
    Frame();
    return login->activeInHierarchy() ? login : nullptr;
  }
  const UiRow* RowOf(const std::string& path) {
    for (const UiRow& row : window.renderer()->layout().rows())
      if (const platform::GameObject* o = row.object.Get(); o && o->Path() == path) return &row;
    return nullptr;
  }
  void ClickOn(const UiRow& row) const {
    x->Click(shown, row.box.x + row.box.width / 2, row.box.y + row.box.height / 2);
  }

  std::unique_ptr<XServerClient> x;
  const app::BackendSettings saved = app::BackendSettings::Current();
  std::filesystem::path settings;
  std::unique_ptr<platform::Engine> engine;
  Window window;
  unsigned long shown = 0;  // the window as the X server knows it
};

// Each screen of the app, shown alone, reaches the X server exactly as the renderer drew it,
// and is more than the plain background.
TEST_F(XWindowTest, EveryScreenReachesTheServerAsDrawn) {
  platform::GameObject* screens = engine->Find("Canvas/Screens");
  ASSERT_NE(screens, nullptr);
  std::vector<platform::GameObject*> all;
  // Beside the screens the scene keeps a few empty texts that hold data; they are no screens.
  for (platform::Transform* t : screens->transform().children())
    if (t->childCount() > 0) all.push_back(&t->gameObject());
  ASSERT_FALSE(all.empty());
  for (platform::GameObject* screen : all) {
    const std::string path = screen->Path();
    SCOPED_TRACE(path);
    for (platform::GameObject* other : all) other->SetActive(other == screen);
    for (const char* popup : {app::names::popup::kInternet})
      if (platform::nav::Popup* p = platform::nav::Popup::Find(popup); p && p->IsShown()) p->Hide();
    Frame();
    if (!screen->activeInHierarchy()) continue;  // it handed over to another screen at once
    bool drawn = false;
    for (const UiRow& row : window.renderer()->layout().rows())
      if (const platform::GameObject* o = row.object.Get(); o && o->Path().starts_with(path + "/")) drawn = true;
    EXPECT_TRUE(drawn) << "nothing of the screen is drawn";
    const platform::Texture picture = window.renderer()->ToTexture();
    const platform::Texture onScreen = x->Grab(shown);
    ASSERT_EQ(onScreen.width, picture.width);
    ASSERT_EQ(onScreen.height, picture.height);
    const rendertest::PictureDifference d = rendertest::ComparePictures(onScreen, picture, 0);
    EXPECT_EQ(d.off, 0u) << "the server shows something else; the largest difference, " << d.worst << ", is at ("
                         << d.worstX << ", " << d.worstY << ")";
    bool varied = false;
    for (std::size_t i = 4; i + 3 < onScreen.rgba.size() && !varied; i += 4)
      varied = onScreen.rgba[i] != onScreen.rgba[0] || onScreen.rgba[i + 1] != onScreen.rgba[1] ||
               onScreen.rgba[i + 2] != onScreen.rgba[2];
    EXPECT_TRUE(varied) << "the window shows one flat colour";
  }
}

// The pixels the X server holds for the window, against the committed picture the headless
// renderer is held to.
TEST_F(XWindowTest, TheLoginFormOnScreenLooksLikeItsReferencePicture) {
  ASSERT_NE(ShowLoginForm(), nullptr) << "the login form never showed";
  const std::string reference = rendertest::ReferencePicturePath("login.png");
  const platform::Result<platform::Texture> expected = platform::gallery::ImageLoader::LoadImageAtPath(reference, 0);
  ASSERT_TRUE(expected) << expected.error();
  const platform::Texture onScreen = x->Grab(shown);
  ASSERT_EQ(onScreen.width, expected->width);
  ASSERT_EQ(onScreen.height, expected->height);
  const rendertest::PictureDifference d =
      rendertest::ComparePictures(onScreen, *expected, rendertest::kReferenceTolerance);
  EXPECT_LE(d.off, rendertest::AllowedOffPixels(onScreen))
      << "the login form on screen does not look like " << reference << "; the largest difference, " << d.worst
      << ", is at (" << d.worstX << ", " << d.worstY << ")";
}

// A click where the e-mail field is drawn gives it the keyboard and keys typed on the server
// arrive in it; a click where the log-in button is drawn runs its handler.
TEST_F(XWindowTest, ClicksAndTypingThroughTheServerReachWhatIsDrawnThere) {
  platform::GameObject* login = ShowLoginForm();
  ASSERT_NE(login, nullptr) << "the login form never showed";
  auto* email = engine->Find("Canvas/Screens/Login/Email")->GetComponent<platform::ui::InputField>();
  auto* button = engine->Find("Canvas/Screens/Login/LoginButton")->GetComponent<platform::ui::Button>();
  ASSERT_TRUE(email && button);
  int pressed = 0;
  button->onClick.AddListener([&] { ++pressed; });

  x->Focus(shown);  // as a window manager would
  const UiRow* field = RowOf("Canvas/Screens/Login/Email");
  ASSERT_NE(field, nullptr);
  ClickOn(*field);
  ASSERT_TRUE(FramesUntil([&] { return window.renderer()->focus() == email; })) << "the click missed the field";
  const platform::Result<void> typed = x->Type("ada.2026");
  ASSERT_TRUE(typed) << typed.error();
  EXPECT_TRUE(FramesUntil([&] { return email->text() == "ada.2026"; }))
      << "the field holds \"" << email->text() << "\"";
  EXPECT_EQ(pressed, 0);

  const UiRow* send = RowOf("Canvas/Screens/Login/LoginButton");
  ASSERT_NE(send, nullptr);
  ClickOn(*send);
  EXPECT_TRUE(FramesUntil([&] { return pressed > 0; })) << "the click on the button ran nothing";
  EXPECT_EQ(pressed, 1);
}

}  // namespace
