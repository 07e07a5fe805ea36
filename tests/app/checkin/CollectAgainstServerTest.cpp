// The demo user collects a real collectible in the camera view: the reference server answers
// the check-around with the collectibles near Karnak Temple, the app places them, and a tap
// on one, turned towards as a person turns the phone, is a check-in the server accepts.
#include <cmath>
#include <numbers>

#include "app/SceneNames.h"
#include "app/checkin/ARPrefeb.h"
#include "app/checkin/CreatCollectibles.h"
#include "app/map/SpawnOnMap.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Input.h"
#include "server/core/DemoAccount.h"
#include "server/storage/Database.h"
#include "tests/app/account/AccountFixture.h"
#include "tests/server/DemoData.h"

namespace accounttest {

class CollectAgainstServer : public AppAgainstServer {
 public:
  void TearDown() override {
    platform::Input::Reset();
    AppAgainstServer::TearDown();
  }
  long long Count(const std::string& sql) {
    server::Database db;
    EXPECT_TRUE(db.Open(server->Options().dbPath));
    server::Statement st = db.Prepare(sql);
    return st.Step() ? st.Int(0) : -1;
  }
};

TEST_F(CollectAgainstServer, TheDemoUserCollectsACollectibleByTappingIt) {
  server::testing::PlaceInfo karnak;
  {
    server::Database db;
    ASSERT_TRUE(db.Open(server->Options().dbPath));
    karnak = server::testing::ReadDemoPlace(db, "Karnak Temple");
  }
  platform::device::LocationFix fix;
  fix.latitude = karnak.lat;
  fix.longitude = karnak.lng;
  platform::device::Device::Current().location.SetSource(std::make_unique<platform::device::FixedLocationSource>(fix));
  platform::Input::Reset();
  LogInAsDemo();

  // The map's start control opens the camera view; its first request goes out 4 s later.
  ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kMap) + "/StartButton"));
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kCameraView)));
  auto& controller = app::CreatCollectibles::Instance();
  app::SpawnOnMap& spawner = *controller._spawnOnMap.Get();
  ASSERT_TRUE(RunUntil([&] { return spawner._spawnedObjects.size() >= 2; }));
  platform::GameObject* target = spawner._spawnedObjects.front().Get();
  ASSERT_NE(target, nullptr);
  auto* collectible = target->GetComponent<app::ARPrefeb>();
  ASSERT_TRUE(RunUntil([&] { return collectible->_spriteRenderer.Get()->sprite != nullptr; }))
      << "its picture comes from the server";

  // Turn the view's camera towards it and tap the middle of the screen.
  platform::Camera* camera = platform::Camera::main();
  ASSERT_NE(camera, nullptr);
  const platform::Vec3 to = target->transform().position() - camera->transform().position();
  const double horizontal = std::hypot(to.x, to.z);
  constexpr double kDegrees = 180 / std::numbers::pi;
  camera->transform().localEulerAngles = {static_cast<float>(std::atan2(-to.y, horizontal) * kDegrees),
                                          static_cast<float>(std::atan2(to.x, to.z) * kDegrees), 0};
  platform::Input::SetMousePosition({platform::Input::screenWidth() / 2.0f, platform::Input::screenHeight() / 2.0f});
  platform::Input::SetMouseButton(0, true);
  Frame();
  platform::Input::SetMouseButton(0, false);
  EXPECT_EQ(controller._ObjectName.Get()->text, target->name());

  const std::string collected = "Congratulations You Collected :" + collectible->coin;
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown() && InternetText() == collected; })) << InternetText();
  EXPECT_FALSE(target->activeSelf());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM checkins WHERE collectible_id = " + collectible->PlaceID), 1);
}

}  // namespace accounttest
