// A printed QR code of a demo place, as `waymark-server qr` writes it, held to the camera:
// the reference server accepts the check-in at the place and refuses it far away.
#include <sstream>

#include "app/checkin/ContinuousDemo.h"
#include "platform/device/FixedLocationSource.h"
#include "server/DemoAccount.h"
#include "server/QrExporter.h"
#include "tests/app/account/AccountFixture.h"
#include "tests/server/DemoData.h"

namespace accounttest {

class ScannerAgainstServer : public AppAgainstServer {
 public:
  // The demo user logged in at `position`, the camera showing the printed code of `place`.
  void LogInWithCodeOf(const server::testing::PlaceInfo& place, double latitude, double longitude) {
    std::ostringstream lines;
    std::string error;
    const auto codes = folder.path() / "codes";
    ASSERT_TRUE(server::QrExporter::Export(server->Options().dbPath, codes.string(), lines, error)) << error;
    platform::device::Device::Current().camera.SetSetting("image:" + (codes / ("place_" + place.id + ".png")).string());
    platform::device::LocationFix fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    platform::device::Device::Current().location.SetSource(
        std::make_unique<platform::device::FixedLocationSource>(fix));
    StartApp();
    Advance(0.6);
    Type("Canvas/Screens/Login/Email", server::kDemoEmail);
    Type("Canvas/Screens/Login/Password", server::kDemoPassword);
    Press("Canvas/Screens/Login/LoginButton");
    ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); }));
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
  const std::string header = engine->Find("Canvas/Screens/Scanner/Codes")->GetComponent<platform::ui::Text>()->text;
  EXPECT_EQ(header, "Found: QRCode / " + tower.qr + "\n");

  // Across the river from it, a kilometre off: the same code proves nothing.
  const auto far = Place("Egyptian Museum");
  LogInWithCodeOf(far, tower.lat, tower.lng + 0.01);
  const std::string refused = ScanAndAnswer();
  EXPECT_NE(refused.find("too far from Egyptian Museum"), std::string::npos) << refused;
}

}  // namespace accounttest
