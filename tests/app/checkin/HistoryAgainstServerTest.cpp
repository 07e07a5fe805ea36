// The check-in history against the reference server with its demo data: check-ins made
// through the backend client on two days show grouped by day, page by page as the list is
// pulled past its end, with their pins on the screen's map.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/ResponseRecords.h"
#include "app/checkin/CheckIn.h"
#include "app/checkin/CheckInMainContent.h"
#include "app/search/CategoryResult.h"
#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/core/DemoAccount.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/support/AppAgainstServer.h"
#include "tests/support/EngineFrames.h"

namespace {

const std::string kHistory = app::names::ScreenPath(app::names::screen::kHistory) + "/";

class HistoryAgainstServer : public testsupport::AppAgainstServer {
 protected:
  void SetUp() override {
    // 2030-06-14 09:00 on the server's clock; cases move it per check-in.
    SetServerTime(server::testing::LocalTime(2030, 6, 14, 9, 0));
    AppAgainstServer::SetUp();
    ASSERT_TRUE(db.Open(server.Database()));
    StartApp();
    Frames(3);
    LogInThroughClient();
  }
  // Waits for the answer of the page asked for since the log was last cleared.
  bool PageShown() {
    const bool shown =
        RunUntil([&] { return log.Contains("Check in response") && platform::BackgroundWork::InFlight() == 0; });
    log.Clear();
    return shown;
  }

  // A QR check-in at the demo place, at the server's local time given.
  server::testing::PlaceInfo CheckInAt(const std::string& place, int day, int hour) {
    auto info = server::testing::ReadDemoPlace(db, place);
    EXPECT_FALSE(info.qr.empty()) << place;
    SetServerTime(server::testing::LocalTime(2030, 6, day, hour, 0));
    auto answer = app::FromJson<app::OrderPlaceResponse>(Call([&](app::APIManager& api, app::TextCallback cb) {
      api.OnCheckin(info.qr, userId, "", "", platform::FixedText(info.lat, 5).value(),
                    platform::FixedText(info.lng, 5).value(), "100", "2030-06-" + std::to_string(day),
                    std::to_string(hour) + ":00:00", std::move(cb));
    }));
    EXPECT_TRUE(answer) << answer.error();
    if (answer) {
      EXPECT_EQ(answer->status_code, "1") << answer->message;
    }
    return info;
  }

  void Pull() {
    auto* list = engine->Find(std::string(kHistory) + "List")->GetComponent<platform::ui::ScrollRect>();
    list->SetVerticalNormalizedPosition(0);
    list->Drag(-0.8f);
    for (int i = 0; i < 2; ++i) engine->Tick(1.0 / 30);
    list->EndDrag();
  }

  app::CheckIn& History() { return app::CheckIn::Instance(); }
  std::vector<std::vector<std::string>> Shown() {
    std::vector<std::vector<std::string>> out;
    for (auto& g : History()._InstanceList) {
      auto* group = g.Get()->GetComponent<app::CheckInMainContent>();
      std::vector<std::string> names;
      for (platform::Transform* c : group->ParentObject.Get()->transform().children())
        names.push_back(c->gameObject().GetComponent<app::InnerContent>()->_Header.Get()->text);
      out.push_back(names);
    }
    return out;
  }
  float ContentHeight() {
    return engine->Find(std::string(kHistory) + "List/Content")
        ->GetComponent<platform::ui::RectTransform>()
        ->sizeDelta.y;
  }
  std::string Label(const std::string& name) {
    return engine->Find(std::string(kHistory) + name)->GetComponent<platform::ui::Text>()->text;
  }
  server::Database db;  // the server's own storage, read back
};

TEST_F(HistoryAgainstServer, CheckInsOfTwoDaysPageInByDay) {
  CheckInAt("Karnak Temple", 14, 9);
  CheckInAt("Luxor Temple", 14, 11);
  const auto earliest = CheckInAt("Philae Temple", 14, 8);  // recorded last, stamped earliest
  CheckInAt("Egyptian Museum", 15, 9);
  CheckInAt("Cairo Tower", 15, 10);
  const auto newest = CheckInAt("Citadel of Saladin", 15, 12);

  log.Clear();
  ASSERT_TRUE(engine->Find(std::string(app::names::object::kMapDrawerPath) + "/HistoryButton")
                  ->GetComponent<platform::ui::Button>()
                  ->Press());
  ASSERT_TRUE(PageShown());
  // Newest first: the first five are the second day's three and the first day's latest two.
  ASSERT_EQ(History()._dates, (std::vector<std::string>{"2030-06-15", "2030-06-14"}));
  EXPECT_EQ(Shown(), (std::vector<std::vector<std::string>>{{"Citadel of Saladin", "Cairo Tower", "Egyptian Museum"},
                                                            {"Luxor Temple", "Karnak Temple"}}));
  EXPECT_EQ(ContentHeight(), 200 + 5 * 200);
  EXPECT_EQ(Label("TotalCheckIn"), "5");
  EXPECT_FALSE(Label("Places").empty());
  EXPECT_EQ(Label("Places"), Label("UsedCategory"));
  EXPECT_EQ(History()._SpawnOnMapPin.Get()->_locations.size(), 5u);
  EXPECT_NEAR(History()._abstractMap.Get()->CenterLatitudeLongitude().latitude, newest.lat, 1e-5);

  // The next page brings the first day's earliest check-in to the end of its group.
  Pull();
  EXPECT_TRUE(log.HasLine("Start ::5End ::8"));
  ASSERT_TRUE(PageShown());
  EXPECT_EQ(Shown(), (std::vector<std::vector<std::string>>{{"Citadel of Saladin", "Cairo Tower", "Egyptian Museum"},
                                                            {"Luxor Temple", "Karnak Temple", "Philae Temple"}}));
  EXPECT_EQ(ContentHeight(), 200 + 6 * 200);
  // The pins are the page's: the one check-in it brought.
  ASSERT_EQ(History()._SpawnOnMapPin.Get()->_locations.size(), 1u);
  EXPECT_NEAR(History()._abstractMap.Get()->CenterLatitudeLongitude().latitude, earliest.lat, 1e-5);
  EXPECT_NEAR(History()._abstractMap.Get()->CenterLatitudeLongitude().longitude, earliest.lng, 1e-5);

  // The server has no more: paging ends there.
  Pull();
  EXPECT_TRUE(log.HasLine("Start ::9End ::12"));
  ASSERT_TRUE(RunUntil([&] { return log.HasLine("messageNo more check-ins"); }));
  EXPECT_TRUE(History().callOnce);
  log.Clear();
  Pull();
  EXPECT_FALSE(log.Contains("Start ::"));

  // All check-ins on the map at once, the list untouched.
  ASSERT_TRUE(engine->Find(std::string(kHistory) + "PinsButton")->GetComponent<platform::ui::Button>()->Press());
  ASSERT_TRUE(RunUntil([&] { return History()._SpawnOnMapPin.Get()->_locations.size() == 6; }));
  EXPECT_NEAR(History()._abstractMap.Get()->CenterLatitudeLongitude().latitude, newest.lat, 1e-5);
  EXPECT_EQ(History()._abstractMap.Get()->Zoom(), app::CheckIn::kPinZoom);
  EXPECT_EQ(History()._dates.size(), 2u);
}

}  // namespace
