// The progress screens against the reference server with its demo data: a check-in at a
// place and a collected collectible move the figures and turn their cards.
#include <gtest/gtest.h>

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
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "server/core/DemoAccount.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/support/AppAgainstServer.h"
#include "tests/support/EngineFrames.h"

namespace {

// Drives the running app against a real server process object and its demo data, comparing what
// the progress screens show before and after one check-in. Each case opens a screen for the
// starting figures, goes back, checks in through the API client, then opens the screen again,
// because the figures are read when a screen is opened. The fixture's own database handle supplies
// the place or collectible to visit, so no ids or positions are written into the cases. Both path
// constants end in a slash, so the helpers append a child's name directly.
const std::string kCategories = app::names::ScreenPath(app::names::screen::kCategoryProgress) + "/";
const std::string kCollectibles = app::names::ScreenPath(app::names::screen::kCollectibleProgress) + "/";

class ProgressAgainstServer : public testsupport::AppAgainstServer {
 protected:
  // The inherited setup runs first, since the server whose database is opened here comes from it.
  // Login comes last because it needs the app running, and CheckIn sends the user id that goes
  // with it.
  void SetUp() override {
    AppAgainstServer::SetUp();
    ASSERT_TRUE(db.Open(server.Database()));
    StartApp();
    Frames(3);
    LogInThroughClient();
  }
  // Sends the check-in straight through the API client instead of the screens. One call serves
  // both kinds: a place passes its qr and an empty collectible, a collectible does the reverse.
  // The position travels as text with five decimals, so 30.0444 is sent as 30.04440. A fatal
  // assertion in a helper like this ends only the helper, not the case that called it.
  void CheckIn(const std::string& qr, const std::string& collectible, double lat, double lng) {
    auto answer = app::FromJson<app::OrderPlaceResponse>(Call([&](app::APIManager& api, app::TextCallback cb) {
      api.OnCheckin(qr, userId, collectible, "", platform::FixedText(lat, 5).value(),
                    platform::FixedText(lng, 5).value(), "100", "2026-12-22", "10:00:00", std::move(cb));
    }));
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->status_code, "1") << answer->message;
  }

  // Opens a screen from the map's drawer and waits for its answer to be laid out.
  void Open(const char* button, const char* prefix) {
    // Both openings in a case wait for the same prefix, so the log is emptied first; otherwise the
    // second wait would end at once on the first opening's line.
    log.Clear();
    ASSERT_TRUE(engine->Find(std::string(app::names::object::kMapDrawerPath) + "/" + button)
                    ->GetComponent<platform::ui::Button>()
                    ->Press());
    ASSERT_TRUE(RunUntil([&] {
      // Searching backwards from position 0 can match only at the start of the line, which makes
      // this a starts-with test.
      for (const auto& line : log.Lines())
        if (line.rfind(prefix, 0) == 0) return true;
      return false;
    }));
    ASSERT_FALSE(platform::nav::Popup::Find(app::names::popup::kInternet)->IsShown());
  }
  void Back(const std::string& screen) {
    ASSERT_TRUE(engine->Find(std::string(screen) + "BackButton")->GetComponent<platform::ui::Button>()->Press());
  }
  std::vector<platform::GameObject*> Cards(const std::string& screen) {
    std::vector<platform::GameObject*> out;
    // Objects no longer alive can still be listed under their parent, so they are skipped;
    // counting them would mix the previous opening's cards with the new ones.
    for (platform::Transform* child : engine->Find(std::string(screen) + "Cards")->transform().children())
      if (child->gameObject().IsAlive()) out.push_back(&child->gameObject());
    return out;
  }
  std::string Label(const std::string& screen, const char* name) {
    return engine->Find(std::string(screen) + name)->GetComponent<platform::ui::Text>()->text;
  }
  static std::string TextOf(platform::GameObject* card, const char* child) {
    return card->transform().Find(child)->gameObject().GetComponent<platform::ui::Text>()->text;
  }
  static platform::ui::Image& ImageOf(platform::GameObject* card, const char* child) {
    return *card->transform().Find(child)->gameObject().GetComponent<platform::ui::Image>();
  }
  float Fill(const std::string& screen) {
    return engine->Find(std::string(screen) + "ProgressBar")->GetComponent<platform::ui::Image>()->fillAmount;
  }
  server::Database db;  // the server's own storage, read back
};

TEST_F(ProgressAgainstServer, ACheckInMovesTheCategoryProgress) {
  Open("CategoryProgressButton", "Load cat :");
  EXPECT_EQ(Label(kCategories, "UsedValue"), "0");
  EXPECT_EQ(Label(kCategories, "TotalValue"), "6");
  EXPECT_FLOAT_EQ(Fill(kCategories), 0);
  auto cards = Cards(kCategories);
  ASSERT_EQ(cards.size(), 6u);
  for (auto* card : cards) EXPECT_EQ(TextOf(card, "Count"), "0 check-ins") << TextOf(card, "Header");
  Back(kCategories);

  const auto museum = server::testing::ReadDemoPlace(db, "Egyptian Museum");
  ASSERT_FALSE(museum.qr.empty());
  CheckIn(museum.qr, "", museum.lat, museum.lng);

  Open("CategoryProgressButton", "Load cat :");
  EXPECT_EQ(Label(kCategories, "UsedValue"), "1");
  EXPECT_EQ(Label(kCategories, "TotalValue"), "6");
  // One of the six categories has been visited, so the bar stands at 1/6, about 0.167.
  EXPECT_FLOAT_EQ(Fill(kCategories), 1.0f / 6.0f);
  cards = Cards(kCategories);
  ASSERT_EQ(cards.size(), 6u) << "rebuilt, not added to";
  // Stays null if no card is headed Museums, which the assertion after the loop catches before the
  // card is used.
  platform::GameObject* visited = nullptr;
  for (auto* card : cards) {
    if (TextOf(card, "Header") == "Museums") {
      visited = card;
      EXPECT_EQ(TextOf(card, "Count"), "1 check-ins");
    } else {
      EXPECT_EQ(TextOf(card, "Count"), "0 check-ins") << TextOf(card, "Header");
    }
  }
  ASSERT_NE(visited, nullptr);
  // The visited category's dark picture comes from the server; then the light one goes.
  auto& dark = ImageOf(visited, "DarkImage");
  // The picture arrives some frames after the card is laid out, so frames are run until the image
  // has a sprite.
  ASSERT_TRUE(RunUntil([&] { return dark.sprite != nullptr; }));
  EXPECT_FALSE(ImageOf(visited, "LightImage").enabled());
}

TEST_F(ProgressAgainstServer, CollectingMovesTheCollectibleProgress) {
  Open("CollectibleProgressButton", "Load Coll Progress  :");
  EXPECT_EQ(Label(kCollectibles, "UsedValue"), "0");
  EXPECT_EQ(Label(kCollectibles, "TotalValue"), "64");
  ASSERT_EQ(Cards(kCollectibles).size(), 64u);
  Back(kCollectibles);

  const auto museum = server::testing::ReadDemoPlace(db, "Egyptian Museum");
  // Takes the place's collectible with the lowest id, so the choice is the same on each run.
  server::Statement st = db.Prepare("SELECT id, lat, lng FROM collectibles WHERE place_id = ?1 ORDER BY id");
  st.Bind(1, museum.id);
  ASSERT_TRUE(st.Step());
  const std::string collectible = std::to_string(st.Int(0));
  // The id and the position are read from the same row, so the statement must not be stepped again
  // before this call.
  CheckIn("", collectible, st.Real(1), st.Real(2));

  Open("CollectibleProgressButton", "Load Coll Progress  :");
  EXPECT_EQ(Label(kCollectibles, "UsedValue"), "1");
  // One of 64 gives a fill of 0.015625.
  EXPECT_FLOAT_EQ(Fill(kCollectibles), 1.0f / 64.0f);
  const auto cards = Cards(kCollectibles);
  ASSERT_EQ(cards.size(), 64u);
  int gathered = 0;
  for (auto* card : cards) {
    const bool dark = card->transform().Find("DarkImage")->gameObject().activeSelf();
    // Exactly one of the two pictures may be active on a card; both on or both off fails here.
    EXPECT_NE(dark, card->transform().Find("LightImage")->gameObject().activeSelf());
    gathered += dark ? 1 : 0;
  }
  // The dark picture marks a collected entry, so the single check-in must turn one card and leave
  // the other 63 light.
  EXPECT_EQ(gathered, 1);
}

}  // namespace
