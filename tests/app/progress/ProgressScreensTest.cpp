// The two progress screens inside the boot scene, opened from the map screen's drawer,
// against a loopback server that answers what each case sets and serves real pictures: the
// figures, the bar, the cards and which picture a card shows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/progress/CategoryPrefeb.h"
#include "app/progress/CollectiblePrefeb.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/web/WebSettings.h"
#include "scene/BootScene.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImages.h"

namespace {

using testsupport::RecordedRequest;
using testsupport::TestHttpServer;

// Checks both progress screens by feeding them chosen answers and reading back the figures, the
// bar, the cards and the pictures. A case sets the answer text, opens a screen from the drawer,
// waits for the log line that marks the answer's arrival, then inspects the live cards. The two
// screens share most cases through a small description of their paths, keys and opening method.
// Their cards differ: a category card switches pictures when one arrives, while a collectible card
// chooses at once. A flag lets a case hold the light picture back and look at the state in
// between.
const std::string kCategoryScreen = app::names::ScreenPath(app::names::screen::kCategoryProgress) + "/";
const std::string kCollectibleScreen = app::names::ScreenPath(app::names::screen::kCollectibleProgress) + "/";
constexpr int kDarkWidth = 4;  // the two pictures differ in size, so a card shows which one it got
constexpr int kLightWidth = 6;

// One entry of a progress answer; the pictures are the server's own.
struct Entry {
  std::string name;
  // Kept as text because the answer sends it as a quoted string, which also lets a case send a
  // count that is no number.
  std::string count;
};

// Names count from zero: Numbered(3) gives Entry 0, Entry 1 and Entry 2, so the order of the cards
// can be checked by name.
std::vector<Entry> Numbered(int n, const std::string& count = "0") {
  std::vector<Entry> out;
  for (int i = 0; i < n; ++i) out.push_back({"Entry " + std::to_string(i), count});
  return out;
}

class ProgressScreens : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    // The handler reads the answer when the request comes in, not when it is registered, so a case
    // can change it between openings.
    server.Post("/api/category_progress.php", [this](const RecordedRequest&, httplib::Response& res) {
      res.set_content(answer, "application/json");
    });
    server.Post("/api/collectable_process.php", [this](const RecordedRequest&, httplib::Response& res) {
      res.set_content(answer, "application/json");
    });
    // Makes a square PNG of the given width; the bytes are copied into a string because that is
    // what the reply body takes.
    const auto png = [](int width) {
      const auto bytes = testsupport::MakePng(testsupport::PngKind::Rgba8, width, width).bytes;
      return std::string(bytes.begin(), bytes.end());
    };
    server.Get("/pics/dark.png", TestHttpServer::Reply(200, png(kDarkWidth), "image/png"));
    // The light picture waits until the case lets it go, so a case can look at a card whose
    // picture is still on its way.
    server.Get("/pics/light.png", [this, light = png(kLightWidth)](const RecordedRequest&, httplib::Response& res) {
      // Holds the request until the flag is set or Pause returns false, looking again after each
      // pause of five milliseconds.
      while (!lightReleased && server.Pause(std::chrono::milliseconds(5))) {
      }
      res.set_content(light, "image/png");
    });
    // The web settings are shared beyond this fixture, so the earlier ones are kept here and put
    // back in TearDown.
    savedWeb = platform::web::GetWebSettings();
    platform::web::WebSettings web = savedWeb;
    web.reuseConnections = false;  // so the server stops at once after each case
    platform::web::SetWebSettings(web);

    StartApp(1.0 / 30);
    LogIn();
  }
  void TearDown() override {
    // Lets a light picture request that is still held leave its loop before the inherited teardown
    // runs, even when a case ended early with the flag down.
    lightReleased = true;
    AppAgainstStandIn::TearDown();
    platform::web::SetWebSettings(savedWeb);
  }

  std::string PictureUrl(const char* which) const { return server.Url(std::string("/pics/") + which); }

  // An accepted answer of either operation.
  std::string Accepted(const char* totalKey, const char* usedKey, int used, int total,
                       const std::vector<Entry>& entries) const {
    // Ids count from 1, and each entry after the first is preceded by a comma. Names and counts
    // are inserted without JSON escaping, so entries must not contain quotes or backslashes.
    std::string data;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      data += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i + 1) + R"(","name":")" + entries[i].name +
              R"(","count":")" + entries[i].count + R"(","dark_image":")" + PictureUrl("dark.png") +
              R"(","light_image":")" + PictureUrl("light.png") + R"("})";
    }
    // Used and total are written as bare numbers, while an entry's count is quoted. Three of
    // twelve categories gives "total_category":12,"used_category":3 ahead of the data array.
    return R"({"status_code":"1","message":"ok",")" + std::string(totalKey) + R"(":)" + std::to_string(total) +
           R"(,")" + usedKey + R"(":)" + std::to_string(used) + R"(,"data":[)" + data + "]}";
  }

  // Opens a screen from the drawer and waits until its answer has been handed over (the
  // backend client logs it with `prefix` just before the callback runs).
  void Open(const char* button, const char* prefix) {
    // Remembers how long the log is before the press, so only lines added by this opening can end
    // the wait. The log itself is kept, and cases can still look for earlier lines; for the same
    // reason it must not be cleared while the wait runs.
    const auto before = log.Lines().size();
    ASSERT_TRUE(engine->Find(std::string(app::names::object::kMapDrawerPath) + "/" + button)
                    ->GetComponent<platform::ui::Button>()
                    ->Press());
    ASSERT_TRUE(RunUntil([&] {
      const auto lines = log.Lines();
      for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return true;
      return false;
    }));
  }
  void OpenCategories() { Open("CategoryProgressButton", "Load cat :"); }
  void OpenCollectibles() { Open("CollectibleProgressButton", "Load Coll Progress  :"); }
  void Back(const std::string& screen) {
    ASSERT_TRUE(At<platform::ui::Button>(std::string(screen) + "BackButton").Press());
  }

  std::vector<platform::GameObject*> Cards(const std::string& screen) {
    std::vector<platform::GameObject*> out;
    // A reload replaces the cards, and ones that are no longer alive may still be listed under the
    // parent, so only living ones are returned.
    for (platform::Transform* child : engine->Find(std::string(screen) + "Cards")->transform().children())
      if (child->gameObject().IsAlive()) out.push_back(&child->gameObject());
    return out;
  }
  template <class T>
  T& At(const std::string& path) {
    platform::GameObject* o = engine->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->GetComponent<T>();
  }
  template <class T>
  static T& In(platform::GameObject* card, const char* child) {
    return *card->transform().Find(child)->gameObject().GetComponent<T>();
  }
  std::string Label(const std::string& screen, const char* name) {
    return At<platform::ui::Text>(std::string(screen) + name).text;
  }
  float Fill(const std::string& screen) {
    return At<platform::ui::Image>(std::string(screen) + "ProgressBar").fillAmount;
  }
  bool RunUntil(const std::function<bool()>& done) { return testsupport::RunFramesUntil(*engine, done, 60, 1.0 / 30); }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }

  // Must be set before a screen is opened, since the server's handlers read it while answering.
  std::string answer;
  // Atomic because the case changes it while a server handler may be looping on it in another
  // thread. It starts true, so cases that don't care about the order of arrival get both pictures
  // without waiting.
  std::atomic<bool> lightReleased{true};
  platform::web::WebSettings savedWeb;
  platform::Debug::Capture log;

  // What differs between the two screens.
  struct Kind {
    const char* label;
    std::string screen;
    const char* endpoint;
    const char* totalKey;
    const char* usedKey;
    // A pointer to the fixture's opening method, so the same case body can open either screen.
    void (ProgressScreens::*open)();
  };
  static inline const Kind kCategories{"categories",     kCategoryScreen, "/api/category_progress.php",
                                       "total_category", "used_category", &ProgressScreens::OpenCategories};
  static inline const Kind kCollectibles{"collectibles",      kCollectibleScreen, "/api/collectable_process.php",
                                         "total_collectable", "used_collectable", &ProgressScreens::OpenCollectibles};

  // The order matters: the request goes out as soon as the screen opens, so the answer has to be
  // in place first.
  void Show(const Kind& kind, int used, int total, const std::vector<Entry>& entries) {
    answer = Accepted(kind.totalKey, kind.usedKey, used, total, entries);
    (this->*kind.open)();
  }
};

TEST_F(ProgressScreens, FiguresBarAndCardsFollowTheAnswer) {
  struct Case {
    const char* name;
    int used, total;
    std::vector<Entry> entries;
    std::size_t cards;
    float fill;
  };
  // The number of cards is the smaller of the announced total and the entries sent: five announced
  // with seven sent gives 5, eight announced with three sent gives 3. The fill is used divided by
  // total, so 2 of 5 is 0.4. A total of zero has its own expected results: a full bar if something
  // was used, an empty one if nothing was.
  const std::vector<Case> cases = {
      {"none of twelve", 0, 12, Numbered(12), 12, 0.0f},
      {"three of twelve", 3, 12, Numbered(12), 12, 0.25f},
      {"five announced, seven sent", 2, 5, Numbered(7), 5, 0.4f},
      {"eight announced, three sent", 1, 8, Numbered(3), 3, 0.125f},
      {"none announced, some used", 2, 0, Numbered(4), 0, 1.0f},
      {"none of none", 0, 0, Numbered(4), 0, 0.0f},
  };
  for (const Kind& kind : {kCategories, kCollectibles}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.label) + ": " + c.name);
      // The fill line is looked for in the whole log, so lines from the case before must go;
      // otherwise "none of none" would find the line written for "none announced, some used".
      log.Clear();
      Show(kind, c.used, c.total, c.entries);
      EXPECT_EQ(Label(kind.screen, "UsedValue"), std::to_string(c.used));
      EXPECT_EQ(Label(kind.screen, "TotalValue"), std::to_string(c.total));
      EXPECT_FLOAT_EQ(Fill(kind.screen), c.fill);
      EXPECT_EQ(log.Contains("fill amout ::"), c.used != 0) << "only a used figure is worth a fill line";
      const auto cards = Cards(kind.screen);
      ASSERT_EQ(cards.size(), c.cards);
      for (std::size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(In<platform::ui::Text>(cards[i], "Header").text, c.entries[i].name) << "in the answer's order";
      // No card to show: a sentence and the way to the map take the list's place.
      EXPECT_EQ(engine->Find(std::string(kind.screen) + "EmptyState")->activeInHierarchy(), c.cards == 0);
      // Returns to the map, from whose drawer the next round opens its screen.
      Back(kind.screen);
    }
  }
  EXPECT_FALSE(Internet().IsShown());
}

TEST_F(ProgressScreens, TheFillLineCarriesTheFill) {
  Show(kCategories, 3, 12, Numbered(12));
  EXPECT_TRUE(log.HasLine("fill amout ::0.25"));
}

TEST_F(ProgressScreens, ACountThatIsNoWholeNumberEndsTheFillingAtItsCard) {
  // The three texts cover a word, a number with a fraction and no text at all; "1.5" shows that a
  // leading whole number is not enough.
  for (const char* bad : {"many", "1.5", ""}) {
    const std::vector<Entry> entries = {{"First", "1"}, {"Second", "0"}, {"Third", bad}, {"Fourth", "1"}};
    for (const Kind& kind : {kCategories, kCollectibles}) {
      SCOPED_TRACE(std::string(kind.label) + ": count '" + bad + "'");
      Show(kind, 1, 4, entries);
      EXPECT_EQ(Label(kind.screen, "TotalValue"), "4") << "the figures come before the cards";
      const auto cards = Cards(kind.screen);
      // Four entries are announced and sent, but the third has the bad count: its card has already
      // been made when the count is rejected, and the fourth is never reached.
      ASSERT_EQ(cards.size(), 3u) << "the card stays, none follow";
      if (kind.screen == kCategoryScreen) {
        EXPECT_EQ(In<platform::ui::Text>(cards[0], "Count").text, "1 check-ins");
        // The header is blank although the entry has the name "Third", so a rejected count leaves
        // the name unwritten as well.
        EXPECT_EQ(In<platform::ui::Text>(cards[2], "Header").text, "") << "as the template has it";
        EXPECT_EQ(In<platform::ui::Text>(cards[2], "Count").text, "");
      } else {
        // The first entry's count of 1 was handled before the bad one, so its card has already
        // switched its light picture off.
        EXPECT_FALSE(cards[0]->transform().Find("LightImage")->gameObject().activeSelf());
        EXPECT_TRUE(cards[2]->transform().Find("LightImage")->gameObject().activeSelf()) << "as the template has it";
        // Both pictures are still active on the third card, because the choice between them
        // depends on the count that could not be read.
        EXPECT_TRUE(cards[2]->transform().Find("DarkImage")->gameObject().activeSelf());
      }
      Back(kind.screen);
    }
  }
}

TEST_F(ProgressScreens, ACategoryCardShowsItsPictureOnceItArrives) {
  // Lowered before the screen opens, because the cards ask for their pictures as they are filled;
  // later, the light picture might already have been served.
  lightReleased = false;
  Show(kCategories, 1, 2, {{"Unvisited", "0"}, {"Visited", "4"}});
  const auto cards = Cards(kCategoryScreen);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_TRUE(log.HasLine("Light URL :" + PictureUrl("light.png")));
  EXPECT_EQ(In<platform::ui::Text>(cards[0], "Header").text, "Unvisited");
  EXPECT_EQ(In<platform::ui::Text>(cards[0], "Count").text, "0 check-ins");
  EXPECT_EQ(In<platform::ui::Text>(cards[1], "Count").text, "4 check-ins");
  auto& unvisitedDark = In<platform::ui::Image>(cards[0], "DarkImage");
  auto& unvisitedLight = In<platform::ui::Image>(cards[0], "LightImage");
  auto& visitedDark = In<platform::ui::Image>(cards[1], "DarkImage");
  auto& visitedLight = In<platform::ui::Image>(cards[1], "LightImage");

  // Only the light picture is held back, so the visited card's dark one can arrive while the other
  // card is still waiting.
  ASSERT_TRUE(RunUntil([&] { return visitedDark.sprite != nullptr; }));
  // The width tells which file was loaded: 4 for the dark picture, 6 for the light one.
  EXPECT_EQ(visitedDark.sprite->texture->width, kDarkWidth);
  EXPECT_FALSE(visitedLight.enabled()) << "the light picture goes once the dark one is there";
  EXPECT_FALSE(visitedLight.sprite);
  // The light picture is still on its way: both pictures as the template has them.
  EXPECT_TRUE(unvisitedDark.enabled());
  EXPECT_TRUE(unvisitedLight.enabled());
  // Confirms that the picture really is being held, so the enabled flags above describe a waiting
  // card and not a finished one.
  EXPECT_FALSE(unvisitedLight.sprite);

  lightReleased = true;
  ASSERT_TRUE(RunUntil([&] { return unvisitedLight.sprite != nullptr; }));
  EXPECT_EQ(unvisitedLight.sprite->texture->width, kLightWidth);
  EXPECT_FALSE(unvisitedDark.enabled());
  EXPECT_TRUE(unvisitedLight.enabled());
  // An unvisited card gets no dark picture at all; its dark image is switched off without ever
  // receiving a sprite.
  EXPECT_FALSE(unvisitedDark.sprite);
}

TEST_F(ProgressScreens, ACollectibleCardChoosesItsPictureBeforeItArrives) {
  lightReleased = false;
  Show(kCollectibles, 1, 2, {{"Not gathered", "0"}, {"Gathered", "1"}});
  const auto cards = Cards(kCollectibleScreen);
  ASSERT_EQ(cards.size(), 2u);
  // Reads whether the image's object is active, since collectible cards switch whole objects,
  // while category cards switch the image component's enabled flag.
  const auto shown = [](platform::GameObject* card, const char* image) {
    return card->transform().Find(image)->gameObject().activeSelf();
  };
  auto& waitingLight = In<platform::ui::Image>(cards[0], "LightImage");
  auto& gatheredDark = In<platform::ui::Image>(cards[1], "DarkImage");
  // These checks run while the light picture is held, so the choice can only have come from the
  // count: 0 shows the light image and 1 the dark one.
  EXPECT_TRUE(shown(cards[0], "LightImage"));
  EXPECT_FALSE(shown(cards[0], "DarkImage"));
  EXPECT_FALSE(shown(cards[1], "LightImage"));
  EXPECT_TRUE(shown(cards[1], "DarkImage"));
  // The state in words beside the picture, and the name.
  EXPECT_EQ(In<platform::ui::Text>(cards[0], "State").text, "Not collected yet");
  EXPECT_EQ(In<platform::ui::Text>(cards[1], "State").text, "Collected");
  EXPECT_EQ(In<platform::ui::Text>(cards[1], "Header").text, "Gathered");

  // The dark picture is not held back, so it can be waited for while the light one is still
  // missing.
  ASSERT_TRUE(RunUntil([&] { return gatheredDark.sprite != nullptr; }));
  EXPECT_EQ(gatheredDark.sprite->texture->width, kDarkWidth);
  EXPECT_FALSE(waitingLight.sprite) << "still on its way, and already the one shown";
  EXPECT_TRUE(shown(cards[0], "LightImage"));

  lightReleased = true;
  ASSERT_TRUE(RunUntil([&] { return waitingLight.sprite != nullptr; }));
  EXPECT_EQ(waitingLight.sprite->texture->width, kLightWidth);
  // The arrival must change nothing about which image shows; it only gives the active one its
  // sprite.
  EXPECT_TRUE(shown(cards[0], "LightImage"));
  EXPECT_FALSE(shown(cards[0], "DarkImage"));
}

// The cards' picture setters on their own: a category card's arriving picture switches the
// other off; a collectible card's only fills its image and leaves which one shows alone.
TEST_F(ProgressScreens, ThePictureSettersFillTheirImage) {
  // A count of 4 makes the card load its dark picture first. That has to finish before the light
  // setter is called, or the dark picture's late arrival could switch the light image off again.
  Show(kCategories, 1, 1, {{"Visited", "4"}});
  auto categories = Cards(kCategoryScreen);
  ASSERT_EQ(categories.size(), 1u);
  auto& dark = In<platform::ui::Image>(categories[0], "DarkImage");
  auto& light = In<platform::ui::Image>(categories[0], "LightImage");
  ASSERT_TRUE(RunUntil([&] { return dark.sprite != nullptr; }));
  EXPECT_FALSE(light.enabled());
  // The dark picture's arrival switched this image off, so it is turned on by hand before the
  // setter is tried in the other direction.
  light.SetEnabled(true);
  categories[0]->GetComponent<app::CategoryPrefeb>()->SetLightImage(PictureUrl("light.png"));
  ASSERT_TRUE(RunUntil([&] { return light.sprite != nullptr; }));
  EXPECT_EQ(light.sprite->texture->width, kLightWidth);
  EXPECT_FALSE(dark.enabled()) << "the dark picture goes once the light one is there";
  Back(kCategoryScreen);

  // A count of 0 leaves the dark image's object inactive, which allows the setter to be tried on
  // an image that is not showing.
  Show(kCollectibles, 0, 1, {{"Not gathered", "0"}});
  auto collectibles = Cards(kCollectibleScreen);
  ASSERT_EQ(collectibles.size(), 1u);
  auto& hiddenDark = In<platform::ui::Image>(collectibles[0], "DarkImage");
  collectibles[0]->GetComponent<app::CollectiblePrefeb>()->SetDarkImage(PictureUrl("dark.png"));
  // The sprite must arrive even though the image's object is inactive.
  ASSERT_TRUE(RunUntil([&] { return hiddenDark.sprite != nullptr; }));
  EXPECT_EQ(hiddenDark.sprite->texture->width, kDarkWidth);
  EXPECT_FALSE(hiddenDark.gameObject().activeSelf()) << "still the light picture's card";
  EXPECT_TRUE(collectibles[0]->transform().Find("LightImage")->gameObject().activeSelf());
  Back(kCollectibleScreen);
}

TEST_F(ProgressScreens, ARefusalShowsItsMessageAndKeepsTheFigures) {
  for (const Kind& kind : {kCategories, kCollectibles}) {
    SCOPED_TRACE(kind.label);
    // An accepted answer comes first so that there are figures to keep: 3 of 12, a fill of 0.25.
    Show(kind, 3, 12, Numbered(12));
    Back(kind.screen);
    // Makes sure the popup is down, so that finding it shown below can only be due to the refusal.
    Internet().Hide();
    answer = R"({"status_code":"0","message":"Nothing to show yet"})";
    (this->*kind.open)();
    EXPECT_TRUE(Internet().IsShown());
    ASSERT_FALSE(Internet().labels().empty());
    EXPECT_EQ(Internet().labels().front(), "Nothing to show yet");
    // Cards and figures are treated differently: the old cards are gone even though the refusal
    // brought no new ones, while the numbers and the bar stay as they were.
    EXPECT_TRUE(Cards(kind.screen).empty()) << "the cards went when the screen was reloaded";
    EXPECT_EQ(Label(kind.screen, "UsedValue"), "3");
    EXPECT_EQ(Label(kind.screen, "TotalValue"), "12");
    EXPECT_FLOAT_EQ(Fill(kind.screen), 0.25f);
    // Hidden again before the next answer, whose check is that no popup appears.
    Internet().Hide();
    Back(kind.screen);

    // A body that is no answer at all is only logged: no message, the figures kept.
    answer = "<html>Bad gateway</html>";
    (this->*kind.open)();
    EXPECT_FALSE(Internet().IsShown());
    EXPECT_EQ(Label(kind.screen, "UsedValue"), "3");
    Back(kind.screen);
  }
}

TEST_F(ProgressScreens, AsksForTheWholeListOfTheLoggedInUser) {
  for (const Kind& kind : {kCategories, kCollectibles}) {
    SCOPED_TRACE(kind.label);
    // Drops the requests recorded so far, including those of the login, so the count below covers
    // this opening alone.
    server.ClearRequests();
    // An empty list is enough here, because the case looks at the request and not at what is laid
    // out.
    Show(kind, 0, 0, {});
    std::vector<RecordedRequest> asked;
    for (const auto& r : server.Requests())
      if (r.path == kind.endpoint) asked.push_back(r);
    // Opening a screen once must ask its endpoint exactly once.
    ASSERT_EQ(asked.size(), 1u);
    for (const auto& [field, value] : std::vector<std::pair<const char*, const char*>>{
             {"user_id", "7"}, {"sort", "A"}, {"start", "0"}, {"end", "100"}}) {
      // A missing field stops the case here, before its value is read through the pointer on the
      // next line.
      ASSERT_NE(asked[0].Field(field), nullptr) << field;
      EXPECT_EQ(asked[0].Field(field)->value, value) << field;
    }
    // The screen's path constant ends in a slash for appending child names, so the last character
    // is cut off to find the screen object itself.
    EXPECT_TRUE(
        engine->Find(std::string(kind.screen).substr(0, std::string(kind.screen).size() - 1))->activeInHierarchy());
    // The map screen gives way while a progress screen is open, and the back button must bring it
    // up again.
    EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
    Back(kind.screen);
    EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  }
}

}  // namespace
