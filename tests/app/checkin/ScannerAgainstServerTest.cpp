// A printed QR code of a demo place, as `waymark-server qr` writes it, held to the camera:
// the reference server accepts the check-in at the place and refuses it far away.
#include <sstream>

#include "app/SceneNames.h"
#include "app/checkin/ContinuousDemo.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/ui/Text.h"
#include "server/core/DemoAccount.h"
#include "server/media/QrExporter.h"
#include "tests/app/account/AccountFixture.h"
#include "tests/server/DemoData.h"

namespace accounttest {

class ScannerAgainstServer : public AppAgainstServer {
 public:
  // The demo user logged in at `position`, the camera showing the printed code of `place`.
  void LogInWithCodeOf(const server::testing::PlaceInfo& place, double latitude, double longitude) {
    std::ostringstream lines;
    const auto codes = server.Folder() / "codes";
    const auto exported = server::QrExporter::Export(server->Options().dbPath, codes.string(), lines);
    ASSERT_TRUE(exported) << exported.error();
    platform::device::Device::Current().camera.SetSetting("image:" + (codes / ("place_" + place.id + ".png")).string());
    platform::device::LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    platform::device::Device::Current().location.SetSource(
        std::make_unique<platform::device::FixedLocationSource>(fix));
    LogInAsDemo();
    // The user marker has published the position the check-in sends.
    ASSERT_TRUE(RunUntil([&] { return app::UIManager::Instance()._latlong.latitude != 0; }));
  }
  server::testing::PlaceInfo Place(const std::string& name) {
    server::Database db;
    EXPECT_TRUE(db.Open(server->Options().dbPath));
    return server::testing::ReadDemoPlace(db, name);
  }
  // Opens the scanner from the map screen's mode selector and waits for the answer shown.
  std::string ScanAndAnswer() {
    Internet().Hide();
    platform::nav::Navigation::Send(app::names::event::kScanQR);
    EXPECT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
    return InternetText();
  }
};

TEST_F(ScannerAgainstServer, TheServerAcceptsThePrintedCodeAtThePlaceAndRefusesItFarAway) {
  const auto tower = Place("Cairo Tower");
  LogInWithCodeOf(tower, tower.lat, tower.lng);
  EXPECT_EQ(ScanAndAnswer().find("Checked in at Cairo Tower"), 0u) << InternetText();
  const std::string header = engine->Find(app::names::ScreenPath(app::names::screen::kScanner) + "/Codes")
                                 ->GetComponent<platform::ui::Text>()
                                 ->text;
  EXPECT_EQ(header, "Found: QRCode / " + tower.qr + "\n");

  // Across the river from it, a kilometre off: the same code proves nothing.
  const auto far = Place("Egyptian Museum");
  LogInWithCodeOf(far, tower.lat, tower.lng + 0.01);
  const std::string refused = ScanAndAnswer();
  EXPECT_NE(refused.find("too far from Egyptian Museum"), std::string::npos) << refused;
}

// Back from the scanner and from the camera view: the map screen as the user left it, the
// same login and position; the scanner's camera is released, and opened again next time.
TEST_F(ScannerAgainstServer, BackReturnsToTheMapLoggedInWithThePositionKept) {
  const auto tower = Place("Cairo Tower");
  LogInWithCodeOf(tower, tower.lat, tower.lng);
  const std::string mapLabel = app::names::ScreenPath(app::names::screen::kMap) + "/PositionLabel";
  ASSERT_TRUE(RunUntil([&] { return !At<platform::ui::Text>(mapLabel).text.empty(); }));
  const std::string position = At<platform::ui::Text>(mapLabel).text;
  app::UIManager* shell = &app::UIManager::Instance();
  const std::string userId = shell->UserHistoryData._data.id;
  ASSERT_FALSE(userId.empty());
  auto& demo = At<app::ContinuousDemo>(app::names::ScreenPath(app::names::screen::kScanner));
  // The map's mode selector, by entry: its texts turn into the counts of what is around.
  constexpr int kScanMode = 0, kCameraViewMode = 1;
  const auto PickMode = [this](int entry) {
    At<platform::ui::Dropdown>(app::names::ScreenPath(app::names::screen::kMap) + "/Mode").SetValue(entry);
  };

  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    // The second read is the same user's, whom the server has already seen there today.
    const char* answer = visit == 1 ? "Checked in at Cairo Tower" : "already checked in at Cairo Tower";
    Internet().Hide();
    PickMode(kScanMode);  // as the user opens it, each time
    ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
    EXPECT_NE(InternetText().find(answer), std::string::npos) << InternetText();
    EXPECT_NE(demo.scanner, nullptr) << "the camera is open while the scanner shows";
    Internet().Hide();
    ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kScanner) + "/Back"));
    EXPECT_EQ(demo.scanner, nullptr) << "the camera is released at once";
    Advance(1);
    EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
    EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kScanner)));
    EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kSplash)));
    EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kLogin)));
    EXPECT_EQ(&app::UIManager::Instance(), shell) << "the same shell: no fresh start";
    EXPECT_EQ(shell->UserHistoryData._data.id, userId);
    EXPECT_DOUBLE_EQ(shell->_latlong.latitude, tower.lat);
    EXPECT_DOUBLE_EQ(shell->_latlong.longitude, tower.lng);
    EXPECT_EQ(At<platform::ui::Text>(mapLabel).text, position);
  }
  EXPECT_EQ(SentCount(app::names::event::kLoginSuccess), 1) << "one login for the whole visit";

  PickMode(kCameraViewMode);
  Advance(0.5);
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kCameraView)));
  ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kCameraView) + "/BackButton"));
  Advance(0.5);
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
  EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kCameraView)));
  EXPECT_EQ(&app::UIManager::Instance(), shell);
  EXPECT_EQ(shell->UserHistoryData._data.id, userId);
  EXPECT_EQ(At<platform::ui::Text>(mapLabel).text, position);
  PickMode(kCameraViewMode);
  Advance(0.5);
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kCameraView))) << "the same mode opens it again";
}

}  // namespace accounttest
