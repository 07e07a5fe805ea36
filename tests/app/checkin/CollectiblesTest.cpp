// The camera view's collectibles in the boot scene against a loopback server with fixed
// answers: the once-a-minute check-around and its swapped position fields, the markers the
// answer places, the tap that checks a collectible in, and what an accepted or refused
// check-in does to it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/BackendSettings.h"
#include "app/checkin/ARPrefeb.h"
#include "app/checkin/CreatCollectibles.h"
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/SpawnOnMap.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Storage.h"
#include "scene/BootScene.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/EngineFrames.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImages.h"

namespace {

using testsupport::RecordedRequest;
using testsupport::TestHttpServer;

constexpr const char* kAroundPath = "/api/getplacebyname.php";
constexpr const char* kCheckinPath = "/api/checkin.php";
constexpr double kFrame = 1.0 / 30;

struct Entry {
  std::string id, lat, lng, ar, reward;
};

std::string Answer(const std::vector<Entry>& entries) {
  std::string list;
  for (const Entry& e : entries) {
    if (!list.empty()) list += ",";
    list += R"({"id":")" + e.id + R"(","name":"Coin )" + e.id + R"(","lattitude":")" + e.lat + R"(","longitude":")" +
            e.lng + R"(","ar":")" + e.ar + R"(","reward_point":")" + e.reward + R"(","place_type":"AR"})";
  }
  return R"({"status_code":"1","message":"ok","data":[)" + list + "]}";
}

class Collectibles : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    platform::Debug::SetQuiet(true);
    platform::Input::Reset();
    const auto png = testsupport::MakePng(testsupport::PngKind::Rgba8, 8, 8).bytes;
    const std::string picture(png.begin(), png.end());
    for (const char* path : {"/pics/a.png", "/pics/c.png"})
      server.Get(path, TestHttpServer::Reply(200, picture, "image/png"));
    server.Post(kAroundPath, [this](const RecordedRequest&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(aroundAnswer, "application/json");
    });
    server.Post(kCheckinPath, [this](const RecordedRequest&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      res.set_content(checkinAnswer, "application/json");
    });
  }
  void TearDown() override {
    AppAgainstStandIn::TearDown();
    platform::Input::Reset();
  }

  void SetAround(std::string body) {
    std::lock_guard lock(mutex);
    aroundAnswer = std::move(body);
  }
  void SetCheckin(std::string body) {
    std::lock_guard lock(mutex);
    checkinAnswer = std::move(body);
  }

  // Logged in as user 7, on the camera view; `located` gives the device the position
  // 22.3, 70.78 (else it has none).
  void Open(bool located = true) {
    if (located) {
      platform::device::LocationFix fix;
      fix.latitude = 22.3;
      fix.longitude = 70.78;
      platform::device::Device::Current().location.SetSource(
          std::make_unique<platform::device::FixedLocationSource>(fix));
    }
    engine = std::make_unique<platform::Engine>();
    scene::RegisterScenes(*engine);
    ASSERT_TRUE(engine->LoadSceneNow(scene::kBootScene));
    Frames(3);
    app::UIManager::Instance().UserHistoryData._data.id = "7";
    platform::nav::Navigation::Send(app::names::event::kLoginSuccess);
    Frames(3);
    opened = engine->clock().Time();
    platform::nav::Navigation::Send(app::names::event::kLocationAR);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine->Tick(kFrame);
      if (renderer) renderer->Render(*engine);  // lays out what is shown, for the pointer test
    }
  }
  // Frames until `seconds` of app time have passed since the view opened.
  void RunUntilOpenFor(double seconds) {
    while (engine->clock().Time() < opened + seconds - 1e-9) engine->Tick(kFrame);
  }
  bool Until(const std::function<bool()>& done) { return testsupport::RunFramesUntil(*engine, done, 60, kFrame); }
  // Until the server has seen `count` requests to `path` and the app has taken the answers.
  // The POST may be answered before the routine has seen the connectivity check: it then
  // takes a frame for the check, one for the answer and the operation's extra frame.
  bool Served(const char* path, std::size_t count) {
    const bool done =
        Until([&] { return Requests(path).size() >= count && platform::BackgroundWork::InFlight() == 0; });
    Frames(3);
    return done;
  }
  std::vector<RecordedRequest> Requests(const std::string& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : server.Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }

  app::CreatCollectibles& Controller() { return app::CreatCollectibles::Instance(); }
  app::SpawnOnMap& Spawner() { return *Controller()._spawnOnMap.Get(); }
  std::vector<app::ARPrefeb*> Placed() {
    std::vector<app::ARPrefeb*> out;
    for (auto& o : Spawner()._spawnedObjects)
      if (platform::GameObject* g = o.Get()) out.push_back(g->GetComponent<app::ARPrefeb>());
    return out;
  }
  std::string Label(const platform::Weak<platform::ui::Text>& t) { return t.Get() ? t.Get()->text : "?"; }
  platform::nav::Popup& Internet() { return *platform::nav::Popup::Find(app::names::popup::kInternet); }
  std::string Message() { return Internet().IsShown() ? Internet().labels().front() : ""; }

  // Places the view's camera straight south of `target`, so that a ray through the middle of
  // the screen meets its collider `distance` units from where the ray starts.
  void StandBefore(platform::GameObject& target, float distance) {
    platform::Camera* camera = platform::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float radius = target.GetComponent<platform::SphereCollider>()->radius;
    const platform::Vec3 at = target.transform().position();
    camera->transform().localEulerAngles = {};
    camera->transform().localPosition = {at.x, at.y, at.z - radius - camera->nearClipPlane - distance};
  }
  // A press in the middle of the screen, held for `heldFrames`.
  void TapMiddle(int heldFrames = 1) {
    platform::Input::SetMousePosition({platform::Input::screenWidth() / 2.0f, platform::Input::screenHeight() / 2.0f});
    platform::Input::SetMouseButton(0, true);
    Frames(heldFrames);
    platform::Input::SetMouseButton(0, false);
    Frames(1);
  }
  // One collectible 30 m north of the user, placed and ready to be tapped.
  app::ARPrefeb* OneCollectible() {
    SetAround(Answer({{"11", "22.30027", "70.78", "", "50"}}));
    RunUntilOpenFor(4.1);
    EXPECT_TRUE(Served(kAroundPath, 1));
    auto placed = Placed();
    return placed.size() == 1 ? placed.front() : nullptr;
  }

  std::mutex mutex;
  std::string aroundAnswer = Answer({});
  std::string checkinAnswer = R"({"status_code":"1","message":"Checked in"})";
  platform::Debug::Capture log;
  std::unique_ptr<platform::render::Renderer> renderer;
  double opened = 0;
};

TEST_F(Collectibles, AskEveryMinuteWithTheLongitudeInTheLatitudeField) {
  Open();
  RunUntilOpenFor(3.9);
  EXPECT_TRUE(Requests(kAroundPath).empty()) << "the first request waits 4 seconds";
  RunUntilOpenFor(4.1);
  ASSERT_TRUE(Served(kAroundPath, 1));
  const RecordedRequest first = Requests(kAroundPath).front();
  EXPECT_EQ(first.Field("lattitude")->value, "70.78000");
  EXPECT_EQ(first.Field("longitude")->value, "22.30000");
  EXPECT_EQ(first.Field("user_id")->value, "7");
  EXPECT_EQ(first.Field("radius")->value, "100");
  EXPECT_EQ(first.Field("collectable_Type")->value, "AR");
  EXPECT_EQ(Controller()._location, "22.30000,70.78000");
  EXPECT_EQ(Label(Controller()._text), "latitude 70.78000longtude 22.30000");
  EXPECT_TRUE(log.HasLine("check........"));
  EXPECT_TRUE(log.HasLine("Latlong :::::latitude 70.78000longtude 22.30000"));

  RunUntilOpenFor(63.9);
  EXPECT_EQ(Requests(kAroundPath).size(), 1u);
  RunUntilOpenFor(64.1);
  EXPECT_TRUE(Served(kAroundPath, 2));

  // Back on the map the rhythm stops (the map screen asks on its own then, so the label
  // tells the cycles of this view apart); opening again starts it anew with its 4-second wait.
  platform::nav::Navigation::Send(app::names::event::kCloseLocationAR);
  Controller()._text.Get()->text = "stopped";
  RunUntilOpenFor(200);
  EXPECT_EQ(Label(Controller()._text), "stopped");
  opened = engine->clock().Time();
  platform::nav::Navigation::Send(app::names::event::kLocationAR);
  RunUntilOpenFor(3.9);
  EXPECT_EQ(Label(Controller()._text), "stopped");
  RunUntilOpenFor(4.1);
  EXPECT_EQ(Label(Controller()._text), "latitude 70.78000longtude 22.30000");
}

TEST_F(Collectibles, WithoutAPositionACycleIsSkippedAndTheRhythmKept) {
  Open(/*located=*/false);
  Frames(2);
  Spawner().SpwanMark({22.3, 70.78}, "5", "", "99", true);
  RunUntilOpenFor(4.5);
  EXPECT_TRUE(log.HasLine("check........"));
  EXPECT_TRUE(Requests(kAroundPath).empty());
  ASSERT_EQ(Placed().size(), 1u) << "nothing was cleared";

  // The first position arrives between two cycles: the next one asks, at its usual time.
  RunUntilOpenFor(10);
  Controller()._posWithLocationProvider.Get()->PlayerLocation = "22.30000,70.78000";
  RunUntilOpenFor(63.9);
  EXPECT_TRUE(Requests(kAroundPath).empty());
  EXPECT_EQ(Placed().size(), 1u);
  RunUntilOpenFor(64.1);
  ASSERT_TRUE(Served(kAroundPath, 1));
  EXPECT_TRUE(Placed().empty()) << "this cycle cleared the markers before asking";
}

TEST_F(Collectibles, AnAnswerPlacesOneCollectibleUnderTheSpawnerPerEntry) {
  const std::string slashed = server.Url("/pics/a.png");
  std::string escaped;  // "http:\/\/127.0.0.1:port\/pics\/a.png", as some answers write it
  for (char c : slashed) escaped += c == '/' ? std::string("\\\\/") : std::string(1, c);
  SetAround(Answer({{"11", "22.30010", "70.78010", escaped, "50"},
                    {"12", "22.30020", "70.78000", "", "20"},
                    {"13", "22.29990", "70.77990", server.Url("/pics/c.png"), "5"},
                    {"14", "abc", "70.78", server.Url("/pics/c.png"), "1"}}));
  Open();
  Frames(1);
  EXPECT_EQ(Label(Controller()._status), "Looking for collectibles near you\u2026") << "until the first answer";
  RunUntilOpenFor(4.1);
  ASSERT_TRUE(Served(kAroundPath, 1));
  const auto placed = Placed();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(Label(Controller()._status), "");
  EXPECT_EQ(placed[0]->gameObject().name(), "Coin 11");
  ASSERT_TRUE(Until([&] {
    return placed[0]->_spriteRenderer.Get()->sprite && placed[2]->_spriteRenderer.Get()->sprite &&
           platform::BackgroundWork::InFlight() == 0;
  }));
  Frames(2);
  const std::string coins[] = {"50", "20", "5"};
  const std::string ids[] = {"11", "12", "13"};
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i]->coin, coins[i]);
    EXPECT_EQ(placed[i]->PlaceID, ids[i]);
    EXPECT_EQ(placed[i]->transform().parent(), &Spawner().transform()) << "a child of the spawner itself";
    EXPECT_TRUE(placed[i]->gameObject().CompareTag(app::names::tag::kPlaceMarker));
  }
  EXPECT_EQ(Spawner()._locations[0].latitude, 22.3001);
  // The backslashes are dropped from the picture's address; an empty one loads nothing.
  EXPECT_EQ(Requests("/pics/a.png").size(), 1u);
  EXPECT_EQ(placed[1]->_spriteRenderer.Get()->sprite, nullptr);
  EXPECT_TRUE(log.HasLine("response count4"));
  EXPECT_TRUE(log.HasLine("Lat....22.30010"));
  EXPECT_TRUE(log.HasLine("Log....70.78010"));
  EXPECT_TRUE(log.HasLine("Latlong........22.30010,70.78010"));
  EXPECT_TRUE(log.Contains("collectible 14 skipped"));

  // Collectibles stand at their bearing and distance from the view's camera: 11 lies
  // north-east, 13 south-west.
  const platform::Vec3 eye = platform::Camera::main()->transform().position();
  const platform::Vec3 ne = placed[0]->transform().position() - eye;
  const platform::Vec3 sw = placed[2]->transform().position() - eye;
  EXPECT_GT(ne.x, 0);
  EXPECT_GT(ne.z, 0);
  EXPECT_LT(sw.x, 0);
  EXPECT_LT(sw.z, 0);

  // The next cycle clears them before it asks; a refusal then shows its message and
  // places nothing.
  SetAround(R"({"status_code":"0","message":"No collectibles near you"})");
  RunUntilOpenFor(64.1);
  ASSERT_TRUE(Served(kAroundPath, 2));
  EXPECT_TRUE(Placed().empty());
  EXPECT_TRUE(Spawner().transform().children().empty());
  EXPECT_EQ(Message(), "No collectibles near you");

  // An accepted answer with nothing near says so in the view.
  SetAround(Answer({}));
  RunUntilOpenFor(124.1);
  ASSERT_TRUE(Served(kAroundPath, 3));
  EXPECT_NE(Label(Controller()._status).find("No collectibles within 100 m"), std::string::npos);
}

TEST_F(Collectibles, ATapReachesFiveHundredUnits) {
  Open();
  app::ARPrefeb* coin = OneCollectible();
  ASSERT_NE(coin, nullptr);
  SetCheckin(R"({"status_code":"0","message":"Not yet"})");  // the object stays for the next case
  struct Case {
    float distance;
    bool checksIn;
    int heldFrames;
  };
  // A press held over several frames is one tap.
  const Case cases[] = {{499, true, 1}, {501, false, 1}, {499, true, 6}, {501, false, 6}};
  std::size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldFrames);
    Controller()._ObjectName.Get()->text = "none";
    StandBefore(coin->gameObject(), c.distance);
    TapMiddle(c.heldFrames);
    if (c.checksIn) ++sent;
    EXPECT_TRUE(Served(kCheckinPath, sent));
    EXPECT_EQ(Requests(kCheckinPath).size(), sent) << c.distance;
    EXPECT_EQ(Label(Controller()._ObjectName), c.checksIn ? "Coin 11" : "none") << c.distance;
  }
  EXPECT_TRUE(log.HasLine("Coin 11name")) << "the object carries the collectible's name";
  const RecordedRequest r = Requests(kCheckinPath).front();
  EXPECT_EQ(r.Field("place_id")->value, "11");
  EXPECT_EQ(r.Field("qr")->value, "");
  EXPECT_EQ(r.Field("google_place_id")->value, "");
  EXPECT_EQ(r.Field("user_id")->value, "7");
  EXPECT_EQ(r.Field("lattitude")->value, "22.3");  // the user's own position, not swapped
  EXPECT_EQ(r.Field("longitude")->value, "70.78");
}

TEST_F(Collectibles, AnAcceptedCheckInCollectsTwoSecondsLaterAndEachTapSends) {
  Open();
  app::ARPrefeb* coin = OneCollectible();
  ASSERT_NE(coin, nullptr);
  platform::GameObject& object = coin->gameObject();
  StandBefore(object, 10);
  TapMiddle();
  TapMiddle();  // before the first answer: a second check-in
  ASSERT_TRUE(Until([&] { return coin->_animator.Get()->enabled(); }));
  const double answered = engine->clock().Time();
  EXPECT_TRUE(Served(kCheckinPath, 2));
  EXPECT_EQ(Requests(kCheckinPath).size(), 2u);

  while (engine->clock().Time() < answered + 1.9) Frames(1);
  EXPECT_TRUE(object.activeSelf());
  EXPECT_NE(Message(), "Congratulations You Collected :50");
  while (engine->clock().Time() < answered + 2.1) Frames(1);
  EXPECT_EQ(Message(), "Congratulations You Collected :50");
  EXPECT_FALSE(object.activeSelf());
  EXPECT_EQ(Spawner()._spawnedObjects.front().Get(), &object) << "it stays listed until the next clearing";

  // Gone from view, a tap where it stood meets nothing.
  TapMiddle();
  Frames(5);
  EXPECT_EQ(Requests(kCheckinPath).size(), 2u);
}

// Drawn as the app draws it, the busy sign shown while the first check-in is on its way does
// not keep the second tap from the collectible.
TEST_F(Collectibles, ASecondTapWhileTheFirstCheckInIsAwaitedSendsASecondOne) {
  Open();
  renderer =
      std::make_unique<platform::render::Renderer>(platform::Input::screenWidth(), platform::Input::screenHeight());
  app::ARPrefeb* coin = OneCollectible();
  ASSERT_NE(coin, nullptr);
  StandBefore(coin->gameObject(), 10);
  platform::nav::Popup& loading = *platform::nav::Popup::Find(app::names::popup::kLoading);

  // A popup with something to read takes the tap.
  Internet().Show();
  Frames(1);
  TapMiddle();
  Frames(3);
  EXPECT_TRUE(Requests(kCheckinPath).empty());
  EXPECT_FALSE(loading.IsShown());
  Internet().Hide();
  Frames(1);

  std::unique_lock hold(mutex);  // the check-in answers wait until both taps are in
  TapMiddle();
  ASSERT_TRUE(Until([&] { return loading.IsShown(); }));
  Frames(1);  // drawn, as the app draws every frame
  TapMiddle();
  hold.unlock();
  EXPECT_TRUE(Served(kCheckinPath, 2));
  EXPECT_EQ(Requests(kCheckinPath).size(), 2u);
}

TEST_F(Collectibles, ARefusedCheckInLeavesTheCollectibleWithTheMessage) {
  Open();
  app::ARPrefeb* coin = OneCollectible();
  ASSERT_NE(coin, nullptr);
  SetCheckin(R"({"status_code":"0","message":"You are too far from Coin 11 to check in"})");
  StandBefore(coin->gameObject(), 10);
  TapMiddle();
  ASSERT_TRUE(Served(kCheckinPath, 1));
  EXPECT_EQ(Message(), "You are too far from Coin 11 to check in");
  const double answered = engine->clock().Time();
  while (engine->clock().Time() < answered + 3) Frames(1);
  EXPECT_TRUE(coin->gameObject().activeSelf());
  EXPECT_FALSE(coin->_animator.Get()->enabled());
}

}  // namespace
