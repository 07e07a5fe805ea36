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
#include "app/progress/CollectiblesProgress.h"
#include "app/search/CatagoriesManager.h"
#include "app/search/ForwardGeocodeUserInput.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/gallery/ImageLoader.h"
#include "platform/nav/Popup.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "scene/BootScene.h"
#include "tests/platform/render/ReferencePicture.h"
#include "tests/support/AppWindowOnX.h"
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
    if (const std::string why = testsupport::WhyNoXServer(); !why.empty()) GTEST_SKIP() << why;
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
    const platform::Result<unsigned long> opened =
        testsupport::OpenOnX(*x, window, *engine, "Waymark", 540, 960, kFrame);
    ASSERT_TRUE(opened) << opened.error();
    shown = *opened;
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

  void Frame() { testsupport::WindowFrame(window, *engine, kFrame); }
  // Frames, with what the X server delivered, until `done` holds (at most 10 s).
  bool FramesUntil(const std::function<bool()>& done) {
    return testsupport::RunFramesUntil(
        *engine,
        [&] {
          window.PumpEvents();
          window.Present(*engine);
          return done();
        },
        60, kFrame);
  }
  // The login form alone: the refused backend's connectivity message, which comes up once the
  // start-up probe fails, is waited for and put away so that it covers nothing.
  platform::GameObject* ShowLoginForm() {
    platform::GameObject* login = engine->Find(app::names::ScreenPath(app::names::screen::kLogin));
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
  // Shows one screen of the scene alone, the connectivity message put away.
  platform::GameObject* ShowOnly(const std::string& name) {
    platform::GameObject* screens = engine->Find(app::names::ScreensPath());
    platform::GameObject* wanted = engine->Find(app::names::ScreensPath() + "/" + name);
    if (!screens || !wanted) return nullptr;
    platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
    FramesUntil([&] { return !internet || internet->IsShown(); });
    if (internet && internet->IsShown()) internet->Hide();
    for (platform::Transform* t : screens->transform().children())
      if (t->childCount() > 0) t->gameObject().SetActive(&t->gameObject() == wanted);
    Frame();
    return wanted->activeInHierarchy() ? wanted : nullptr;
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
  platform::GameObject* screens = engine->Find(app::names::ScreensPath());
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
  auto* email = engine->Find(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kEmail)
                    ->GetComponent<platform::ui::InputField>();
  auto* button =
      engine->Find(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton)
          ->GetComponent<platform::ui::Button>();
  ASSERT_TRUE(email && button);
  int pressed = 0;
  button->onClick.AddListener([&] { ++pressed; });

  x->Focus(shown);  // as a window manager would
  const UiRow* field = RowOf(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kEmail);
  ASSERT_NE(field, nullptr);
  ClickOn(*field);
  ASSERT_TRUE(FramesUntil([&] { return window.renderer()->focus() == email; })) << "the click missed the field";
  const platform::Result<void> typed = x->Type("ada.2026");
  ASSERT_TRUE(typed) << typed.error();
  EXPECT_TRUE(FramesUntil([&] { return email->text() == "ada.2026"; }))
      << "the field holds \"" << email->text() << "\"";
  EXPECT_EQ(pressed, 0);

  const UiRow* send = RowOf(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton);
  ASSERT_NE(send, nullptr);
  ClickOn(*send);
  EXPECT_TRUE(FramesUntil([&] { return pressed > 0; })) << "the click on the button ran nothing";
  EXPECT_EQ(pressed, 1);
}

// A click that also brings the keyboard to the window, sent the moment the window gains it,
// acts: SDL left alone drops a click within 10 ms of the window gaining focus.
TEST_F(XWindowTest, AClickThatFocusesTheWindowStillActs) {
  ASSERT_NE(ShowLoginForm(), nullptr) << "the login form never showed";
  auto* button =
      engine->Find(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton)
          ->GetComponent<platform::ui::Button>();
  ASSERT_NE(button, nullptr);
  int pressed = 0;
  button->onClick.AddListener([&] { ++pressed; });
  const UiRow* send = RowOf(app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton);
  ASSERT_NE(send, nullptr);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    x->Unfocus();
    for (int i = 0; i < 5; ++i) Frame();
    x->Focus(shown);
    ClickOn(*send);
    EXPECT_TRUE(FramesUntil([&] { return pressed > round; })) << "the click that focused the window was dropped";
  }
  EXPECT_EQ(pressed, 3);
}

// The registration's year drop-down, clicked through the server, opens its list over the
// screen; the wheel scrolls the list and a click on an entry picks it.
TEST_F(XWindowTest, AClickOpensADropdownAndAClickOnAnEntryPicksIt) {
  ASSERT_NE(ShowOnly(app::names::screen::kRegister2), nullptr);
  auto* year = engine->Find(app::names::ScreenPath(app::names::screen::kRegister2) + "/Year")
                   ->GetComponent<platform::ui::Dropdown>();
  ASSERT_NE(year, nullptr);
  ASSERT_GT(year->options.size(), 100u) << "the years were not added";
  std::vector<int> changes;
  year->onValueChanged.AddListener([&](int v) { changes.push_back(v); });
  x->Focus(shown);
  const UiRow* row = RowOf(app::names::ScreenPath(app::names::screen::kRegister2) + "/Year");
  ASSERT_NE(row, nullptr);
  ClickOn(*row);
  ASSERT_TRUE(FramesUntil([&] { return window.openList().isOpen(); })) << "the click did not open the list";
  EXPECT_EQ(year->value(), 0) << "the click stepped the value";

  // Three notches down move the list nine rows on.
  platform::render::DropdownOverlay overlay =
      platform::render::PlaceDropdownList(window.renderer()->layout(), window.openList());
  ASSERT_TRUE(overlay.shown);
  x->Wheel(shown, overlay.card.x + overlay.card.width / 2, overlay.card.y + overlay.card.height / 2, -3);
  ASSERT_TRUE(FramesUntil([&] { return window.openList().scroll() >= 9; })) << "the wheel did not scroll the list";
  const int first = static_cast<int>(window.openList().scroll());
  const platform::render::PixelRect entry = overlay.EntryBox(window.openList(), first + 1);
  const std::string wanted = year->options[static_cast<std::size_t>(first) + 1].text;
  x->Click(shown, entry.x + entry.width / 2, entry.y + entry.height / 2);
  ASSERT_TRUE(FramesUntil([&] { return !window.openList().isOpen(); }));
  EXPECT_EQ(year->SelectedText(), wanted);
  EXPECT_EQ(changes.size(), 1u);
}

// The collectible list with all 64 cards: the wheel over it reaches its end, where the last
// card shows inside the list.
TEST_F(XWindowTest, TheWheelScrollsALongListToItsEnd) {
  platform::GameObject* screen = ShowOnly(app::names::screen::kCollectibleProgress);
  ASSERT_NE(screen, nullptr);
  auto* progress = screen->GetComponent<app::CollectiblesProgress>();
  ASSERT_TRUE(progress && progress->ParentObject);
  platform::GameObject* last = nullptr;
  for (int i = 0; i < 64; ++i)
    last = engine->Instantiate(progress->CollectiblePRefeb, &progress->ParentObject->transform());
  Frame();
  auto* list = progress->ParentObject->GetComponent<platform::ui::ScrollRect>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(window.renderer()->layout().scrollViews().size(), 1u);
  const platform::render::PixelRect viewport = window.renderer()->layout().scrollViews()[0].viewport;
  x->Focus(shown);
  int notches = 0;
  while (list->verticalNormalizedPosition() > 0 && notches < 200) {
    x->Wheel(shown, viewport.x + viewport.width / 2, viewport.y + viewport.height / 2, -1);
    ++notches;
    const float before = list->verticalNormalizedPosition();
    FramesUntil([&] { return list->verticalNormalizedPosition() != before; });
  }
  EXPECT_EQ(list->verticalNormalizedPosition(), 0.0f) << "the list stopped short of its end";
  EXPECT_GT(notches, 30) << "a notch moved more than a few rows";
  Frame();
  const UiRow* lastRow = nullptr;  // the cards share one path: found by object
  for (const UiRow& row : window.renderer()->layout().rows())
    if (row.object.Get() == last) lastRow = &row;
  ASSERT_NE(lastRow, nullptr);
  EXPECT_GE(lastRow->box.y, viewport.y);
  EXPECT_LE(lastRow->box.y + lastRow->box.height, viewport.y + viewport.height) << "the last card is not in view";
}

// Escape, pressed through the server, closes the forgot-password panel over the login form.
TEST_F(XWindowTest, EscapeClosesTheForgotPasswordPanel) {
  platform::GameObject* login = ShowLoginForm();
  ASSERT_NE(login, nullptr) << "the login form never showed";
  platform::GameObject* panel = engine->Find(app::names::ScreenPath(app::names::screen::kLogin) + "/ForgotPassword");
  ASSERT_NE(panel, nullptr);
  x->Focus(shown);
  const UiRow* forgot = RowOf(app::names::ScreenPath(app::names::screen::kLogin) + "/ForgotButton");
  ASSERT_NE(forgot, nullptr);
  ClickOn(*forgot);
  ASSERT_TRUE(FramesUntil([&] { return panel->activeInHierarchy(); })) << "the panel never opened";
  const UiRow* field = RowOf(app::names::ScreenPath(app::names::screen::kLogin) + "/ForgotPassword/Email");
  ASSERT_NE(field, nullptr);
  ClickOn(*field);
  ASSERT_TRUE(FramesUntil([&] { return window.renderer()->focus() != nullptr; }));
  ASSERT_TRUE(x->Key("Escape"));
  EXPECT_TRUE(FramesUntil([&] { return !panel->activeInHierarchy(); })) << "Escape left the panel open";
  EXPECT_TRUE(login->activeInHierarchy());
}

// The search's result list on the map screen: Escape closes it and keeps the text, the clear
// control in the field closes it and empties the field, and a closed list leaves nothing of
// itself over the map.
TEST_F(XWindowTest, EscapeOrTheClearControlClosesTheSearchResults) {
  ASSERT_NE(ShowOnly(app::names::screen::kMap), nullptr);
  platform::GameObject* search = engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/Search");
  platform::GameObject* results = engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/Search/Results");
  ASSERT_TRUE(search && results);
  auto* places = search->GetComponent<app::CatagoriesManager>();
  auto* field = engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/Search/SearchField")
                    ->GetComponent<platform::ui::InputField>();
  auto* input = field->gameObject().GetComponent<app::ForwardGeocodeUserInput>();
  ASSERT_TRUE(places && field && input);
  platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
  const auto noMessage = [&] {
    if (internet && internet->IsShown()) internet->Hide();
  };
  const auto listed = [&] {
    // A search waiting on its answer sends no other: the cards come straight from here.
    input->callonce = true;
    field->SetText("Cairo");
    for (int i = 0; i < 3; ++i) places->SetGmapResponseButton("Cairo Tower", "Zamalek, Cairo", {30.046, 31.224}, "1");
    noMessage();
    Frame();
  };
  const auto rowsOfTheList = [&] {
    int n = 0;
    for (const UiRow& row : window.renderer()->layout().rows())
      if (const platform::GameObject* o = row.object.Get(); o && o->Path().starts_with(results->Path() + "/")) ++n;
    return n;
  };
  x->Focus(shown);

  listed();
  ASSERT_TRUE(results->activeInHierarchy());
  ASSERT_GT(rowsOfTheList(), 0);
  ASSERT_TRUE(x->Key("Escape"));
  EXPECT_TRUE(FramesUntil([&] { return !results->activeSelf(); })) << "Escape left the list open";
  EXPECT_EQ(field->text(), "Cairo");
  EXPECT_EQ(rowsOfTheList(), 0) << "the closed list still covers the map";

  listed();
  ASSERT_TRUE(results->activeInHierarchy());
  const UiRow* clear = RowOf(app::names::ScreenPath(app::names::screen::kMap) + "/Search/ClearButton");
  ASSERT_NE(clear, nullptr) << "no clear control while the field holds text";
  EXPECT_GE(clear->box.height, static_cast<int>(48 * window.renderer()->layout().scale()));
  ClickOn(*clear);
  EXPECT_TRUE(FramesUntil([&] { return field->text().empty() && !results->activeSelf(); }))
      << "the clear control left \"" << field->text() << "\" and the list";
  noMessage();
  Frame();
  EXPECT_EQ(rowsOfTheList(), 0);
  EXPECT_EQ(RowOf(app::names::ScreenPath(app::names::screen::kMap) + "/Search/ClearButton"), nullptr)
      << "an empty field shows the clear control";
}

}  // namespace
