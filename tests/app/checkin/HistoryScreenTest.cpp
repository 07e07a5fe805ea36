// The check-in history screen in the boot scene against a loopback server with fixed answers:
// day groups and their heights, paging by pulling the list past its end and where paging
// stops, and the pins of an answer on the screen's map.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/checkin/CheckIn.h"
#include "app/checkin/CheckInMainContent.h"
#include "app/search/CategoryResult.h"
#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "scene/BootScene.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestHttpServer.h"

namespace {

using testsupport::RecordedRequest;

const std::string kHistory = app::names::ScreenPath(app::names::screen::kHistory) + "/";
constexpr const char* kListPath = "/api/checkin_list.php";

struct Entry {
  std::string name, date, reward = "10";
};
struct Pin {
  std::string lattitude, longitude;
};

std::string Answer(const std::string& status, const std::string& message, const std::vector<Entry>& entries,
                   const std::vector<Pin>& pins, int usedCategory = 3) {
  std::string list, map;
  int id = 0;
  for (const Entry& e : entries) {
    if (!list.empty()) list += ",";
    ++id;
    list += R"({"id":")" + std::to_string(id) + R"(","name":")" + e.name +
            R"(","dark_image":"http://127.0.0.1:1/dark.png","light_image":"http://127.0.0.1:1/light.png","reward":")" +
            e.reward + R"(","date":")" + e.date + R"(","type":"qr","category":{"category_name":"Temples"}})";
  }
  id = 0;
  for (const Pin& p : pins) {
    if (!map.empty()) map += ",";
    ++id;
    map += R"({"id":")" + std::to_string(id) + R"(","name":"Place )" + std::to_string(id) + R"(","lattitude":")" +
           p.lattitude + R"(","longitude":")" + p.longitude + R"("})";
  }
  return R"({"status_code":")" + status + R"(","message":")" + message + R"(","total_checkin":12,"used_category":)" +
         std::to_string(usedCategory) + R"(,"map_data":[)" + map + R"(],"checkin_data":[)" + list + "]}";
}

std::vector<Pin> PinsOf(const std::vector<Entry>& entries) {
  std::vector<Pin> pins;
  for (std::size_t i = 0; i < entries.size(); ++i) pins.push_back({"25.5", std::to_string(32 + i)});
  return pins;
}

std::string Page(const std::vector<Entry>& entries) { return Answer("1", "ok", entries, PinsOf(entries)); }

const std::vector<Entry> kFirstPage = {{"Karnak Temple", "2026-03-07 10:00:00", "15"},
                                       {"Luxor Temple", "2026-03-07 12:00:00", "20"},
                                       {"Philae Temple", "2026-03-06 09:00:00", "25"}};

class HistoryScreen : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    server.Post(kListPath, [this](const RecordedRequest& request, httplib::Response& res) {
      std::unique_lock lock(mutex);
      // A page held back by the test stays outstanding until it lets go.
      released.wait_for(lock, std::chrono::seconds(20), [this] { return !hold; });
      const RecordedField* end = request.Field("end");
      res.set_content(end && end->value == "1000" ? pinAnswer : pageAnswer, "application/json");
    });

    StartApp(1.0 / 30);
    LogIn();
    Frames(3);
  }
  void TearDown() override {
    Hold(false);
    AppAgainstStandIn::TearDown();
  }

  using RecordedField = testsupport::RecordedField;

  void SetPage(std::string body) {
    std::lock_guard lock(mutex);
    pageAnswer = std::move(body);
  }
  void SetPins(std::string body) {
    std::lock_guard lock(mutex);
    pinAnswer = std::move(body);
  }
  void Hold(bool on) {
    {
      std::lock_guard lock(mutex);
      hold = on;
    }
    released.notify_all();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(1.0 / 30);
  }
  // Waits until the server has seen `count` list requests in all and the app is idle.
  bool Settle(std::size_t count) {
    const bool done = testsupport::RunFramesUntil(
        *engine, [&] { return Requests().size() >= count && platform::BackgroundWork::InFlight() == 0; }, 60, 1.0 / 30);
    Frames(3);  // the routine that waited on the answer takes it in the next frames
    return done;
  }
  std::vector<RecordedRequest> Requests() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == kListPath) out.push_back(r);
    return out;
  }
  static std::string Range(const RecordedRequest& r) {
    auto text = [&](const char* name) {
      const RecordedField* f = r.Field(name);
      return f ? f->value : std::string("<none>");
    };
    return text("user_id") + " " + text("start") + ".." + text("end");
  }
  void Press(const std::string& path) {
    platform::GameObject* o = engine->Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->GetComponent<platform::ui::Button>()->Press()) << path;
  }
  // Opens the history from the map screen's drawer and waits for the first page.
  void Open() {
    const std::size_t before = Requests().size();
    Press(std::string(app::names::object::kMapDrawerPath) + "/HistoryButton");
    ASSERT_TRUE(Settle(before + 1));
  }
  platform::ui::ScrollRect& List() {
    return *engine->Find(std::string(kHistory) + "List")->GetComponent<platform::ui::ScrollRect>();
  }
  // The user drags the list's end up past the bottom of the view and lets go, as a person
  // asks for more.
  void PullPastEnd() {
    platform::ui::ScrollRect& list = List();
    list.SetVerticalNormalizedPosition(0);
    list.Drag(-0.8f);
    ASSERT_LT(list.verticalNormalizedPosition(), app::CheckIn::kPullToLoad);
    Frames(2);
    list.EndDrag();
    ASSERT_EQ(list.verticalNormalizedPosition(), 0);
  }
  // A pull that asks for a page, answered and laid out.
  void PullAndSettle() {
    const std::size_t before = Requests().size();
    PullPastEnd();
    ASSERT_TRUE(Settle(before + 1));
  }
  // A pull that must ask for nothing: no request line is written and, once the app is idle,
  // the server has seen no new request.
  void PullExpectingNothing() {
    const std::size_t before = Requests().size();
    log.Clear();
    PullPastEnd();
    EXPECT_TRUE(testsupport::RunFramesUntil(
        *engine, [] { return platform::BackgroundWork::InFlight() == 0; }, 60, 1.0 / 30));
    EXPECT_FALSE(log.Contains("Start ::"));
    EXPECT_EQ(Requests().size(), before);
  }

  app::CheckIn& History() { return app::CheckIn::Instance(); }
  std::vector<app::CheckInMainContent*> Groups() {
    std::vector<app::CheckInMainContent*> out;
    for (auto& g : History()._InstanceList) out.push_back(g.Get()->GetComponent<app::CheckInMainContent>());
    return out;
  }
  static std::vector<app::InnerContent*> Cards(app::CheckInMainContent& group) {
    std::vector<app::InnerContent*> out;
    for (platform::Transform* c : group.ParentObject.Get()->transform().children())
      if (c->gameObject().IsAlive()) out.push_back(c->gameObject().GetComponent<app::InnerContent>());
    return out;
  }
  static float Height(const app::CheckInMainContent& group) {
    return group.GetComponent<platform::ui::RectTransform>()->sizeDelta.y;
  }
  float ContentHeight() {
    return engine->Find(std::string(kHistory) + "List/Content")
        ->GetComponent<platform::ui::RectTransform>()
        ->sizeDelta.y;
  }
  std::string Label(const std::string& name) {
    return engine->Find(std::string(kHistory) + name)->GetComponent<platform::ui::Text>()->text;
  }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }
  std::string InternetText() { return Internet().labels().empty() ? "" : Internet().labels().front(); }

  std::mutex mutex;
  std::condition_variable released;
  bool hold = false;
  std::string pageAnswer = Page({});
  std::string pinAnswer = Answer("1", "ok", {}, {});
  platform::Debug::Capture log;
};

TEST_F(HistoryScreen, CheckInsAreGroupedByDayAcrossPages) {
  SetPage(Page(kFirstPage));
  Open();
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kHistory))->activeInHierarchy());
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Range(Requests()[0]), "7 0..4");
  EXPECT_TRUE(log.HasLine("Start ::0End ::4"));
  EXPECT_TRUE(log.HasLine("messageok"));

  ASSERT_EQ(History()._dates, (std::vector<std::string>{"2026-03-07", "2026-03-06"}));
  ASSERT_EQ(History()._variousDateList.size(), 2u);
  auto groups = Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]->_date.Get()->text, "2026-03-07");
  EXPECT_EQ(groups[1]->_date.Get()->text, "2026-03-06");
  // A group and its day record hold one list, not two copies that could drift apart.
  EXPECT_EQ(groups[0]->_innerData, History()._variousDateList[0]._innerData);
  EXPECT_EQ(groups[1]->_innerData, History()._variousDateList[1]._innerData);
  auto first = Cards(*groups[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->_Header.Get()->text, "Karnak Temple");
  EXPECT_EQ(first[0]->_Address.Get()->text, "Karnak Temple");
  EXPECT_EQ(first[0]->_Coins.Get()->text, "15");
  EXPECT_EQ(first[1]->_Header.Get()->text, "Luxor Temple");
  ASSERT_EQ(Cards(*groups[1]).size(), 1u);
  EXPECT_EQ(Cards(*groups[1])[0]->_Header.Get()->text, "Philae Temple");
  EXPECT_EQ(Height(*groups[0]), 500);
  EXPECT_EQ(Height(*groups[1]), 300);
  EXPECT_EQ(ContentHeight(), 800);
  EXPECT_TRUE(log.HasLine("various200"));
  EXPECT_TRUE(log.HasLine("inner hundrade600"));
  // The totals: places and used categories are one figure; the check-ins count the pins.
  EXPECT_EQ(Label("Places"), "3");
  EXPECT_EQ(Label("UsedCategory"), "3");
  EXPECT_EQ(Label("TotalCheckIn"), "3");

  // The next page: another check-in of an existing day joins the end of that day's group,
  // a new day opens a group after the others.
  SetPage(Page({{"Edfu Temple", "2026-03-06 08:00:00"}, {"Kom Ombo Temple", "2026-03-01"}}));
  PullAndSettle();
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Range(Requests()[1]), "7 5..8");
  EXPECT_TRUE(log.HasLine("Start ::5End ::8"));
  EXPECT_TRUE(log.HasLine("Inner data count1"));
  // A date without a time is its own day key.
  ASSERT_EQ(History()._dates, (std::vector<std::string>{"2026-03-07", "2026-03-06", "2026-03-01"}));
  groups = Groups();
  ASSERT_EQ(groups.size(), 3u);
  const auto second = Cards(*groups[1]);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1]->_Header.Get()->text, "Edfu Temple");
  EXPECT_EQ(Height(*groups[1]), 500);
  EXPECT_EQ(Height(*groups[2]), 300);
  EXPECT_EQ(ContentHeight(), 1300);
  // The group objects sit in the list in the order of their days.
  const auto& shown = engine->Find(std::string(kHistory) + "List/Content")->transform().children();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2]->gameObject().GetComponent<app::CheckInMainContent>(), groups[2]);
  EXPECT_EQ(History()._Start, 9);
  EXPECT_EQ(History()._end, 12);
}

TEST_F(HistoryScreen, AnEmptyPageEndsPagingUntilTheScreenIsLeft) {
  SetPage(Page(kFirstPage));
  Open();
  SetPage(Page({}));
  PullAndSettle();
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Range(Requests()[1]), "7 5..8");
  EXPECT_EQ(History()._Start, 5);
  EXPECT_EQ(History()._end, 8);
  EXPECT_TRUE(History().callOnce);
  EXPECT_EQ(Groups().size(), 2u);

  // The end of the list: pulling again asks for nothing.
  PullExpectingNothing();

  // Back empties the list and re-arms the paging at the newest check-ins.
  Press(std::string(kHistory) + "BackButton");
  Frames(2);
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kHistory))->activeInHierarchy());
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  EXPECT_TRUE(History()._dates.empty());
  EXPECT_TRUE(History()._variousDateList.empty());
  EXPECT_TRUE(History()._InstanceList.empty());
  EXPECT_TRUE(engine->Find(std::string(kHistory) + "List/Content")->transform().children().empty());
  EXPECT_FALSE(History().callOnce);

  platform::nav::Navigation::Send(app::names::event::kOpenHistory);
  SetPage(Page({kFirstPage[2]}));
  PullAndSettle();
  ASSERT_EQ(Requests().size(), 3u);
  EXPECT_EQ(Range(Requests()[2]), "7 0..4");
  ASSERT_EQ(History()._dates, std::vector<std::string>{"2026-03-06"});
  EXPECT_EQ(ContentHeight(), 300);
}

TEST_F(HistoryScreen, NoCheckInsYetSaysSoAndLeadsToTheMap) {
  const std::string empty = std::string(kHistory) + "EmptyState";
  Open();
  EXPECT_TRUE(engine->Find(empty)->activeInHierarchy());
  EXPECT_NE(Label("EmptyState/Message").find("No check-ins yet"), std::string::npos);
  Press(empty + "/ActionButton");
  Frames(2);
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap))->activeInHierarchy());
  EXPECT_FALSE(engine->Find(app::names::ScreenPath(app::names::screen::kHistory))->activeInHierarchy());
  EXPECT_FALSE(History().callOnce) << "left as by Back: the next visit asks again";

  // With check-ins the list shows them, not the empty state; "My check-ins" on the map
  // screen opens them too.
  SetPage(Page(kFirstPage));
  const std::size_t before = Requests().size();
  Press(app::names::ScreenPath(app::names::screen::kMap) + "/CheckInsButton");
  ASSERT_TRUE(Settle(before + 1));
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kHistory))->activeInHierarchy());
  EXPECT_EQ(Groups().size(), 2u);
  EXPECT_FALSE(engine->Find(empty)->activeInHierarchy());
}

TEST_F(HistoryScreen, APullWhileAPageIsOutstandingSendsNothing) {
  SetPage(Page(kFirstPage));
  Hold(true);
  platform::nav::Navigation::Send(app::names::event::kOpenHistory);
  Frames(2);
  platform::ui::ScrollRect& list = List();
  list.SetVerticalNormalizedPosition(0);
  list.Drag(-0.8f);
  // Held past the end for many frames while the answer is kept back.
  ASSERT_TRUE(testsupport::RunFramesUntil(
      *engine, [&] { return !Requests().empty(); }, 60, 1.0 / 30));
  Frames(20);
  EXPECT_TRUE(History().callOnce);
  list.EndDrag();
  Hold(false);
  ASSERT_TRUE(Settle(1));
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Range(Requests()[0]), "7 0..4");
  EXPECT_FALSE(History().callOnce);
  EXPECT_EQ(Groups().size(), 2u);
}

TEST_F(HistoryScreen, ARefusedPageShowsTheMessageAndStopsPaging) {
  SetPage(Answer("0", "Unknown user, please log in again", kFirstPage, PinsOf(kFirstPage)));
  Open();
  EXPECT_TRUE(Internet().IsShown());
  EXPECT_EQ(InternetText(), "Unknown user, please log in again");
  EXPECT_TRUE(History()._dates.empty());
  EXPECT_TRUE(History().callOnce);
  EXPECT_EQ(Label("TotalCheckIn"), "");
  EXPECT_TRUE(History()._SpawnOnMapPin.Get()->_locations.empty());

  SetPage(Page(kFirstPage));
  PullExpectingNothing();
}

TEST_F(HistoryScreen, PinsGoWhereTheCheckInsHaveAPosition) {
  // No pin for an empty or unreadable part; the map centres on the first pin placed.
  SetPage(Answer("1", "ok", kFirstPage,
                 {{"30.1", ""}, {"north", "31"}, {"26.5", "31.75"}, {"", ""}, {"25.25", "32.5"}, {"", "33"}}));
  Open();
  app::SpawnOnMap& pins = *History()._SpawnOnMapPin.Get();
  platform::map::MapComponent& map = *History()._abstractMap.Get();
  const std::vector<platform::map::LatLon> placed = {{26.5, 31.75}, {25.25, 32.5}};
  EXPECT_EQ(pins._locations, placed);
  ASSERT_EQ(pins._spawnedObjects.size(), 2u);
  EXPECT_NEAR(map.CenterLatitudeLongitude().latitude, 26.5, 1e-9);
  EXPECT_NEAR(map.CenterLatitudeLongitude().longitude, 31.75, 1e-9);
  EXPECT_EQ(map.Zoom(), app::CheckIn::kPinZoom);
  EXPECT_TRUE(log.HasLine("latitude - 26.5"));
  EXPECT_TRUE(log.HasLine("Longitude -31.75"));
  EXPECT_FALSE(log.Contains("latitude - 30.1"));
  EXPECT_TRUE(log.Contains("has no pin"));
  EXPECT_EQ(Label("TotalCheckIn"), "6");  // every entry counts, with a position or not
  EXPECT_EQ(Label("PinStatus"), "2 check-ins on the map") << "says what the pins show";

  // All check-ins for the pins: the list stays as it is whatever the answer.
  struct Case {
    const char* what;
    std::string answer;
    std::vector<platform::map::LatLon> pinsAfter;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"an unknown status", Answer("2", "busy", {}, {{"20", "30"}}), placed, ""},
      {"a refusal", Answer("0", "Try again later", {}, {{"20", "30"}}), placed, "Try again later"},
      {"no position at all", Answer("1", "ok", {}, {{"", "30"}, {"20", ""}}), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Internet().Hide();
    const std::size_t before = Requests().size();
    SetPins(c.answer);
    Press(std::string(kHistory) + "PinsButton");
    ASSERT_TRUE(Settle(before + 1));
    EXPECT_EQ(Range(Requests().back()), "7 0..1000");
    EXPECT_EQ(pins._locations, c.pinsAfter);
    EXPECT_EQ(Internet().IsShown(), !c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(InternetText(), c.message);
    }
    if (std::string(c.what) == "no position at all") {
      EXPECT_EQ(Label("PinStatus"), "No check-ins to show on the map yet");
    }
    // The map only moves to a pin that was placed.
    EXPECT_NEAR(map.CenterLatitudeLongitude().latitude, 26.5, 1e-9);
    EXPECT_EQ(History()._dates.size(), 2u);
    EXPECT_EQ(ContentHeight(), 800);
  }
  // The markers of the cleared pins are gone from the map.
  for (platform::Transform* child : engine->Find(std::string(kHistory) + "PinMap")->transform().children())
    EXPECT_FALSE(child->gameObject().IsAlive() && child->gameObject().CompareTag(app::names::tag::kPlaceMarker));
}

}  // namespace
