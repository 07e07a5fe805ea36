// The app's real boot scene, drawn once its login form shows; the picture is kept in the
// build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"

namespace {

TEST(BootSceneShot, LoginFormIsDrawnAndSaved) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wm-boot-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path settings = pattern;
  platform::storage::Storage::UseSettingsFolder(settings);
  platform::device::Device::Reset();
  {
    platform::Engine engine;
    scene::RegisterScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow(scene::kBootScene));
    platform::GameObject* login = engine.Find("Canvas/Screens/Login");
    ASSERT_NE(login, nullptr);
    for (int frame = 0; frame < 300 && !login->activeInHierarchy(); ++frame) engine.Tick(1.0 / 30);
    ASSERT_TRUE(login->activeInHierarchy()) << "the login form never showed";

    platform::render::Renderer renderer;
    renderer.Render(engine);
    std::vector<std::string> drawn;
    for (const auto& row : renderer.layout().rows())
      if (auto* o = row.object.Get()) drawn.push_back(o->Path());
    for (const char* path : {"Canvas/Screens/Login/Email", "Canvas/Screens/Login/Password",
                             "Canvas/Screens/Login/Remember", "Canvas/Screens/Login/LoginButton"})
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), path), drawn.end()) << path << " is not drawn";
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "Canvas/Screens/Splash/Title"), drawn.end())
        << "the splash screen is still drawn";

    const std::filesystem::path shots = std::filesystem::path(WAYMARK_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_EQ(platform::render::WritePng(renderer, (shots / "boot-login.png").string()), "");
  }
  std::error_code ec;
  std::filesystem::remove_all(settings, ec);
}

}  // namespace
