// The app's real boot scene, drawn once its login form shows; the picture is kept in the
// build folder for a person to look at.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/Engine.h"
#include "platform/gallery/ImageLoader.h"
#include "platform/map/MapComponent.h"
#include "platform/map/WebMercator.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/render/MapLayer.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "platform/render/Screenshot.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "tests/platform/render/ReferencePicture.h"
#include "tests/support/EngineFrames.h"

namespace {

// A loopback port that refuses connections while the object lives: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The real boot scene with its settings in a fresh folder and a backend that refuses every
// connection, so nothing of the user's, and no server that happens to run, takes part.
class BootSceneShot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(refusing.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(refusing.port());
    app::BackendSettings::Current().BASEURL = base + "/api/";
    app::BackendSettings::Current().probeUrl = base + "/";
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-boot-XXXXXX").string();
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
  // The login form comes up half a second of app time after start.
  platform::GameObject* ShowLoginForm() {
    platform::GameObject* login = engine->Find(app::names::ScreenPath(app::names::screen::kLogin));
    for (int frame = 0; login && frame < 300 && !login->activeInHierarchy(); ++frame) engine->Tick(1.0 / 30);
    return login;
  }
  static platform::Result<void> Save(const platform::render::Renderer& renderer, const std::string& name) {
    const std::filesystem::path shots = std::filesystem::path(WAYMARK_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    return platform::render::WritePng(renderer, (shots / name).string());
  }

  RefusingPort refusing;
  const app::BackendSettings saved = app::BackendSettings::Current();
  std::filesystem::path settings;
  std::unique_ptr<platform::Engine> engine;
};

TEST_F(BootSceneShot, LoginFormIsDrawnAndSaved) {
  platform::GameObject* login = ShowLoginForm();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(login->activeInHierarchy()) << "the login form never showed";
  platform::render::Renderer renderer;
  renderer.Render(*engine);
  std::vector<std::string> drawn;
  for (const auto& row : renderer.layout().rows())
    if (auto* o = row.object.Get()) drawn.push_back(o->Path());
  for (const std::string& path :
       {app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kEmail,
        app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kPassword,
        app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kRemember,
        app::names::ScreenPath(app::names::screen::kLogin) + "/" + app::names::login::kLoginButton})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), path), drawn.end()) << path << " is not drawn";
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), app::names::ScreenPath(app::names::screen::kSplash) + "/Title"),
            drawn.end())
      << "the splash screen is still drawn";
  const platform::Result<void> saved = Save(renderer, "boot-login.png");
  EXPECT_TRUE(saved) << saved.error();
}

// The login form as a person first sees it, against the committed picture of it. Changing
// the look on purpose: run this case with WAYMARK_UPDATE_REFERENCE=1 to write the new picture,
// look at it, and commit it.
TEST_F(BootSceneShot, LoginFormLooksLikeItsReferencePicture) {
  platform::GameObject* login = ShowLoginForm();
  ASSERT_TRUE(login && login->activeInHierarchy());
  // The refused backend's connectivity message comes up when the probe fails, which may be
  // before or after this; the picture is of the form alone.
  if (platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
      internet && internet->IsShown())
    internet->Hide();
  platform::render::Renderer renderer;
  ASSERT_TRUE(renderer.HasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed to draw text";
  renderer.Render(*engine);
  const std::string reference = rendertest::ReferencePicturePath("login.png");
  if (std::getenv("WAYMARK_UPDATE_REFERENCE")) {
    const platform::Result<void> written = platform::render::WritePng(renderer, reference);
    ASSERT_TRUE(written) << written.error();
  }
  const platform::Result<platform::Texture> expected = platform::gallery::ImageLoader::LoadImageAtPath(reference, 0);
  ASSERT_TRUE(expected) << expected.error();
  const platform::Texture drawn = renderer.ToTexture();
  ASSERT_EQ(drawn.width, expected->width);
  ASSERT_EQ(drawn.height, expected->height);
  ASSERT_EQ(drawn.rgba.size(), expected->rgba.size());
  const rendertest::PictureDifference d =
      rendertest::ComparePictures(drawn, *expected, rendertest::kReferenceTolerance);
  EXPECT_LE(d.off, rendertest::AllowedOffPixels(drawn))
      << "the login form no longer looks like " << reference << "; the largest difference, " << d.worst << ", is at ("
      << d.worstX << ", " << d.worstY << ")";
}

// After logging in without a reachable backend: the map with its controls, and the
// internet popup the failed request brings up over them.
TEST_F(BootSceneShot, MapScreenDrawsTheMapBehindItsControls) {
  ShowLoginForm();
  platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
  for (int frame = 0; frame < 30; ++frame) engine->Tick(1.0 / 30);
  platform::GameObject* map = engine->Find(app::names::ScreenPath(app::names::screen::kMap));
  ASSERT_TRUE(map && map->activeInHierarchy());
  platform::nav::Popup* internet = platform::nav::Popup::Find(app::names::popup::kInternet);
  // The refused probe is real network I/O.
  testsupport::RunFramesUntil(
      *engine, [&] { return !internet || internet->IsShown(); }, 60, 1.0 / 30);
  platform::render::Renderer renderer;
  renderer.Render(*engine);
  bool startDrawn = false;
  for (const auto& row : renderer.layout().rows())
    if (auto* o = row.object.Get())
      startDrawn = startDrawn || o->Path() == app::names::ScreenPath(app::names::screen::kMap) + "/StartButton";
  EXPECT_TRUE(startDrawn) << "the map screen's controls are missing";
  // Beside the controls (left, above the sheet) the map's light ground shows, dimmed by the popup; the plain
  // background would be nearly black there.
  const platform::Texture picture = renderer.ToTexture();
  const std::size_t free = (static_cast<std::size_t>(picture.height * 5 / 8) * picture.width + 5) * 4;
  ASSERT_LT(free + 2, picture.rgba.size());
  EXPECT_GT(picture.rgba[free] + picture.rgba[free + 1] + picture.rgba[free + 2], 150) << "no map behind the screen";
  EXPECT_TRUE(internet && internet->IsShown());
  EXPECT_EQ(renderer.layout().popups().size(), 1u);
  const platform::Result<void> saved = Save(renderer, "boot-map.png");
  EXPECT_TRUE(saved) << saved.error();
}

// The history screen's own map at zoom 4: the user's dot, which stands on the map screen's
// ground, is drawn where the user is, in Egypt, and the map screen's markers stay off it.
TEST_F(BootSceneShot, OnTheHistoryMapTheUserIsInEgypt) {
  platform::device::LocationFix fix;
  fix.latitude = 30.04784;  // 400 m from the map screen's centre, which scaled up misplaces it
  fix.longitude = 31.23369;
  platform::device::Device::Current().location.SetSource(std::make_unique<platform::device::FixedLocationSource>(fix));
  engine = std::make_unique<platform::Engine>();
  scene::RegisterScenes(*engine);
  ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
  ShowLoginForm();
  platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
  // The fix comes from the location service's own work, which a loaded machine delays: the
  // frames go on until the shell has it, then the dot glides onto it.
  ASSERT_TRUE(testsupport::RunFramesUntil(
      *engine, [] { return app::UIManager::Instance()._latlong.latitude != 0; }, 60, 1.0 / 30))
      << "the position never arrived";
  for (int frame = 0; frame < 90; ++frame) engine->Tick(1.0 / 30);
  platform::nav::Navigation::Send(app::names::event::kOpenHistory);
  for (int frame = 0; frame < 5; ++frame) engine->Tick(1.0 / 30);
  for (const auto& name : {app::names::popup::kInternet, app::names::popup::kLoading})
    if (platform::nav::Popup* popup = platform::nav::Popup::Find(name); popup && popup->IsShown()) popup->Hide();
  engine->Tick(1.0 / 30);
  platform::render::Renderer renderer;
  renderer.Render(*engine);
  const platform::Texture picture = renderer.ToTexture();
  // The dot's blue disc, in the map's third above the sheet and the primary button at its foot:
  // blue all round a pixel, which the thin blue letters of the buttons over the map are not.
  const auto blue = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return false;
    const std::uint8_t* p = &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
    return p[2] > 180 && p[0] < 90;
  };
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < picture.height / 4; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (blue(x, y) && blue(x - 5, y) && blue(x + 5, y) && blue(x, y - 5) && blue(x, y + 5)) {
        sx += x;
        sy += y;
        ++n;
      }
  ASSERT_GT(n, 10) << "no user's dot on the history map";
  const auto* view = engine->FindObjectOfType<platform::render::SceneView>();
  auto* map = engine->Find(app::names::ScreenPath(app::names::screen::kHistory) + "/PinMap")
                  ->GetComponent<platform::map::MapComponent>();
  ASSERT_TRUE(view && map);
  const platform::render::MapLayer::Drawn drawn =
      platform::render::MapLayer::ViewOf(*view, *map, picture.width, picture.height);
  EXPECT_NEAR(drawn.view.Zoom(), 4, 1e-4);
  const double zoom = drawn.view.Zoom();
  const platform::map::PixelPoint centre = platform::map::LatLonToPixel(drawn.view.Center(), zoom);
  const platform::map::LatLon at =
      platform::map::PixelToLatLon({centre.x + sx / n / drawn.scale - drawn.screen.width / 2,
                                    centre.y + sy / n / drawn.scale - drawn.screen.height / 2},
                                   zoom);
  EXPECT_TRUE(at.latitude > 22 && at.latitude < 31.7 && at.longitude > 25 && at.longitude < 35)
      << "the dot is drawn over " << at.latitude << "," << at.longitude;
  EXPECT_NEAR(at.latitude, fix.latitude, 0.2);
  EXPECT_NEAR(at.longitude, fix.longitude, 0.2);
  const platform::Result<void> saved = Save(renderer, "boot-history.png");
  EXPECT_TRUE(saved) << saved.error();
}

}  // namespace
