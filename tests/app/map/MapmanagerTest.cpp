// The map screen in the boot scene against a loopback server that records what it is asked:
// the check-around rhythm, the swapped position arguments, the counts in the mode selector,
// the selector's events and the second map.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "app/SceneNames.h"
#include "app/account/SetBirthDate.h"
#include "app/account/UIManager.h"
#include "app/account/Userdata.h"
#include "app/backend/BackendSettings.h"
#include "app/map/Mapmanager.h"
#include "app/map/SpawnOnMap.h"
#include "app/search/CatagoriesManager.h"
#include "platform/device/Device.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/map/CameraView.h"
#include "platform/map/MapComponent.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/web/WebRequest.h"
#include "scene/BootScene.h"
#include "tests/support/AppAgainstStandIn.h"
#include "tests/support/TestHttpServer.h"

namespace {

using testsupport::RecordedRequest;

// Builds a JSON array of n objects whose ids count up from 0, with a comma before each one but the
// first: n = 2 gives [{"id":"0"},{"id":"1"}] and n = 0 gives an empty array.
std::string Entries(int n) {
  std::string data;
  for (int i = 0; i < n; ++i) data += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"("})";
  return "[" + data + "]";
}

class MapScreen : public testsupport::AppAgainstStandIn {
 protected:
  void SetUp() override {
    AppAgainstStandIn::SetUp();
    // The map screen asks this address once per place type, so the answer is chosen by that field.
    // A request without the field, or with another type, gets the AR answer. The strings are read
    // when the request arrives, not when the handler is set up.
    server.Post("/api/getplacebyname.php", [this](const RecordedRequest& r, httplib::Response& res) {
      const bool qr = r.Field("collectable_Type") && r.Field("collectable_Type")->value == "QR";
      res.set_content(qr ? qrAnswer : arAnswer, "application/json");
    });
  }

  // The device at `lat,lon` (or nowhere yet), a logged-in user, and the map screen shown.
  void ShowMapAt(std::optional<std::pair<double, double>> position) {
    // The source has to be in place before the app starts, so that the first check-around can
    // already find a position. With no position given, the device's source is not touched.
    if (position) {
      platform::device::LocationFix fix;
      fix.latitude = position->first;
      fix.longitude = position->second;
      platform::device::Device::Current().location.SetSource(
          std::make_unique<platform::device::FixedLocationSource>(fix));
    }
    StartApp(kFrame);
    LogIn();
    // Kept in app time, on the same clock that Advance moves.
    shownAt = engine->clock().UnscaledTime();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Tick(kFrame);
  }
  // App time passes; while a request is in flight frames wait for it, as the runner does.
  void Advance(double seconds) {
    // The small allowance absorbs rounding from adding up frame times. 1.9 seconds is 38 frames of
    // 0.05; if their sum fell a hair short of the end, the loop would run a 39th frame and blur
    // the timing checks.
    const double end = engine->clock().UnscaledTime() + seconds - 1e-9;
    // A limit in real time on both loops below, so that a request that never finishes makes the
    // test fail on its expectations instead of hanging. In that case less app time has passed than
    // was asked for.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine->clock().UnscaledTime() < end && std::chrono::steady_clock::now() < limit) {
      // App time stands still while a request is out, because no frame runs here. Answers
      // therefore arrive within the same few frames on a slow machine as on a fast one, and the
      // frame that follows can deal with them.
      while (platform::BackgroundWork::InFlight() > 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      engine->Tick(kFrame);
    }
  }
  std::vector<RecordedRequest> CheckArounds() {
    std::vector<RecordedRequest> out;
    // The record can hold other requests, such as those of other screens, so check-arounds are
    // told apart by their method and sortby field. The field is tested for presence before its
    // value is read.
    for (auto& r : server.Requests())
      if (r.method == "POST" && r.Field("sortby") && r.Field("sortby")->value == "collectable") out.push_back(r);
    return out;
  }
  platform::ui::Dropdown& Mode() {
    return *engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/Mode")
                ->GetComponent<platform::ui::Dropdown>();
  }
  platform::ui::InputField& Input(const std::string& path) {
    return *engine->Find(path)->GetComponent<platform::ui::InputField>();
  }
  double Since() const { return engine->clock().UnscaledTime() - shownAt; }

  // Twenty frames make one second. The timing tests look 0.1 seconds before a deadline and 0.2
  // after it, which is two and four frames, so one frame of rounding does not change their result.
  static constexpr double kFrame = 1.0 / 20;
  std::string qrAnswer = R"({"status_code":"1","message":"ok","data":)" + Entries(3) + "}";
  // Refused by its status code and yet carrying five entries, so a screen that counted the entries
  // without looking at the status would show 5 and be caught.
  std::string arAnswer = R"({"status_code":"0","message":"none","data":)" + Entries(5) + "}";
  // Collects the debug output from the fixture's construction on, so a test can look for a line
  // afterwards.
  platform::Debug::Capture log;
  double shownAt = 0;
};

TEST_F(MapScreen, AsksTwoSecondsAfterShowingThenEveryMinuteWithTheArgumentsSwapped) {
  ShowMapAt(std::make_pair(22.3, 70.78));
  // Stops just short of the two-second mark; the next step takes the total to 2.2 seconds, just
  // past it.
  Advance(1.9);
  EXPECT_TRUE(CheckArounds().empty());
  Advance(0.3);
  auto calls = CheckArounds();
  // One round is two requests, one for each place type. The count is asserted, not just expected,
  // because the code below indexes both.
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.Field("user_id")->value, "7");
    EXPECT_EQ(call.Field("lattitude")->value, "70.78000") << "the longitude travels as the latitude";
    // The device stands at 22.3, 70.78, so its latitude turns up here, written with five decimals.
    EXPECT_EQ(call.Field("longitude")->value, "22.30000");
    EXPECT_EQ(call.Field("radius")->value, "100");
  }
  // Sent QR first, but on two connections they may arrive in either order.
  std::set<std::string> types{calls[0].Field("collectable_Type")->value, calls[1].Field("collectable_Type")->value};
  // A set ignores the order of arrival but still fails if both requests asked for the same type,
  // since it would then hold one element.
  EXPECT_EQ(types, (std::set<std::string>{"QR", "AR"}));
  auto* label = engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/PositionLabel")
                    ->GetComponent<platform::ui::Text>();
  EXPECT_EQ(label->text, "latitude 70.78000longtude 22.30000");

  // Counts: three QR places in option 0; the refused AR answer leaves option 1 alone.
  Advance(0.5);
  EXPECT_EQ(Mode().options[0].text, "3");
  EXPECT_EQ(Mode().options[1].text, "–");
  EXPECT_EQ(Mode().options[2].text, "Map");

  // This brings the total to 61.7 seconds, still before the second round, which is due at 2 + 60 =
  // 62. The following 1.5 seconds pass that mark and take the count from two to four.
  Advance(59);
  EXPECT_EQ(CheckArounds().size(), 2u);
  Advance(1.5);
  EXPECT_EQ(CheckArounds().size(), 4u);
}

TEST_F(MapScreen, HidingStopsTheCallsAndShowingAgainStartsAfresh) {
  ShowMapAt(std::make_pair(30.04784, 31.23369));
  Advance(2.5);
  ASSERT_EQ(CheckArounds().size(), 2u);
  platform::nav::Navigation::Send(app::names::event::kOpenProfile);  // the map screen is hidden
  // Long enough for two more rounds, had the minute timer gone on running behind the profile.
  Advance(125);
  EXPECT_EQ(CheckArounds().size(), 2u) << "no calls while hidden";
  platform::nav::Navigation::Send(app::names::event::kCloseProfile);
  // The wait begins again from zero on showing. If the old timer had merely been paused, the next
  // round would come almost a minute later; if it had run on, calls would already have been made.
  Advance(1.9);
  EXPECT_EQ(CheckArounds().size(), 2u);
  Advance(0.3);
  EXPECT_EQ(CheckArounds().size(), 4u) << "two seconds after showing again";
}

TEST_F(MapScreen, NoPositionYetSkipsTheCallsButKeepsTheRhythm) {
  ShowMapAt(std::nullopt);  // the device has no location source
  Advance(2.5);
  EXPECT_TRUE(CheckArounds().empty());
  EXPECT_TRUE(engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/PositionLabel")
                  ->GetComponent<platform::ui::Text>()
                  ->text.empty());
  // The total of 62.5 seconds covers both the first round and the one a minute later, and neither
  // sends anything without a position.
  Advance(60);
  EXPECT_TRUE(CheckArounds().empty());
}

TEST_F(MapScreen, ShownBeforeAnyoneLoggedInWaitsForAUser) {
  ShowMapAt(std::make_pair(30.04784, 31.23369));
  // Logging in has set an id, so it is cleared by hand. Hiding and showing the screen then makes
  // the controller start its wait afresh with no user to ask for.
  app::UIManager::Instance().UserHistoryData._data.id.clear();
  platform::nav::Navigation::Send(app::names::event::kOpenProfile);
  platform::nav::Navigation::Send(app::names::event::kCloseProfile);  // shown again, now with nobody logged in
  Advance(10);
  EXPECT_TRUE(CheckArounds().empty());
  app::UIManager::Instance().UserHistoryData._data.id = "9";
  // The two seconds count from the moment an id appears, not from when the screen was shown. Ten
  // seconds have already gone by, so a wait counted from showing would send the calls at once.
  Advance(1.9);
  EXPECT_TRUE(CheckArounds().empty());
  Advance(0.3);
  ASSERT_EQ(CheckArounds().size(), 2u);
  EXPECT_EQ(CheckArounds()[0].Field("user_id")->value, "9");
}

TEST_F(MapScreen, SelectorEventsAndTheSecondMap) {
  ShowMapAt(std::make_pair(30.04784, 31.23369));
  Frames(2);
  auto* nav = engine->FindObjectOfType<platform::nav::Navigation>();
  // Reads the history anew at each use, so the checks see events sent since the last one.
  const auto events = [&] { return nav->history(); };
  Mode().SetValue(0);
  EXPECT_EQ(events().back(), app::names::event::kScanQR);
  Mode().SetValue(1);
  EXPECT_EQ(events().back(), app::names::event::kLocationAR);
  // Option 2 stands for the map that is already on screen, so choosing it must send no event; the
  // unchanged length of the history and the log line together show that it was handled.
  const auto before = events().size();
  Mode().SetValue(2);
  EXPECT_EQ(events().size(), before);
  EXPECT_TRUE(log.HasLine("Non"));

  auto& manager = app::Mapmanager::Instance();
  platform::GameObject* second = engine->Find(app::names::WorldPath(app::names::object::kSecondMap));
  manager.ChekInPinOnMapSctive(true);
  EXPECT_TRUE(second->activeSelf());
  manager.ChekInPinOnMapSctive(false);  // not opened from the side menu: stays
  EXPECT_TRUE(second->activeSelf());

  auto* pins = second->GetComponent<app::SpawnOnMap>();
  Frames(1);
  pins->SpwanPin({30.0, 31.0});
  // Sets the flag that decides what the next call does. The same call with false that changed
  // nothing above now hides the second map and its camera, clears the pins and resets the flag.
  manager.CheckInFromSideMenu();
  EXPECT_TRUE(manager.FromsideMenu);
  manager.ChekInPinOnMapSctive(false);
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FALSE(engine->Find(app::names::WorldPath(app::names::object::kSecondCamera))->activeSelf());
  EXPECT_TRUE(pins->_spawnedObjects.empty()) << "its pins are cleared";
  EXPECT_FALSE(manager.FromsideMenu);
}

// The profile reaches the map screen's controller while the map is hidden: the hidden
// screen's controller is still the shared one, so no second one starts its own calls.
TEST_F(MapScreen, ProfileUsesTheHiddenMapScreensController) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  // Two ways in which the profile reaches for the shared controller while the map screen is
  // hidden. A lookup that missed hidden objects would create a second controller here.
  const Case cases[] = {
      {"the password mismatch dialogue",
       [this] {
         const std::string form = app::names::ScreenPath(app::names::screen::kProfile) + "/Password/";
         // New and Confirm must differ, or the click would not lead to the mismatch dialogue.
         Input(form + "Old").SetText("old");
         Input(form + "New").SetText("new-1");
         Input(form + "Confirm").SetText("new-2");
         app::Userdata::Instance().ChangePasswordClick();
         auto* dialogue = platform::nav::Popup::Find(app::names::popup::kDialogue);
         // A failed assertion leaves just this lambda; the checks on the controller after it still
         // run.
         ASSERT_NE(dialogue, nullptr);
         EXPECT_TRUE(dialogue->IsShown());
         EXPECT_EQ(dialogue->labels().front(), "Password mismatch");
       }},
      {"closing the birth-date popup",
       [this] {
         engine->Find(app::names::PopupPath(app::names::popup::kBirthdate) + "/Panel")
             ->GetComponent<app::SetBirthDate>()
             ->Noclick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The record outlives the first case, whose two calls would otherwise be added to the second
    // one's count.
    server.ClearRequests();
    ShowMapAt(std::make_pair(30.04784, 31.23369));
    // Looked up again in each round, because ShowMapAt has just started the app again.
    auto* own = engine->Find(app::names::ScreenPath(app::names::screen::kMap))->GetComponent<app::Mapmanager>();
    Advance(2.5);
    ASSERT_EQ(CheckArounds().size(), 2u);
    platform::nav::Navigation::Send(app::names::event::kOpenProfile);  // the map screen is hidden
    Frames(1);
    c.act();
    EXPECT_EQ(engine->FindAllObjectsOfType<app::Mapmanager>().size(), 1u);
    EXPECT_EQ(&app::Mapmanager::Instance(), own);
    // A stray controller would have sent its first calls after two seconds and repeated them each
    // minute, so 125 seconds give it ample time to show itself.
    Advance(125);
    EXPECT_EQ(CheckArounds().size(), 2u) << "no calls while the map is hidden";
  }
}

// The map screen's buttons and gestures in the scene: zoom buttons, a drag, a far search
// result and "My position", and a camera that stays put while another screen shows its map.
TEST_F(MapScreen, TheMapsButtonsZoomAndBringTheUserBack) {
  const platform::map::LatLon user{30.04784, 31.23369};
  ShowMapAt(std::make_pair(user.latitude, user.longitude));
  Frames(5);
  auto* camera = engine->Find(app::names::object::kMainCameraPath)->GetComponent<platform::Camera>();
  auto* map =
      engine->Find(app::names::WorldPath(app::names::object::kMap))->GetComponent<platform::map::MapComponent>();
  // Works out what the camera shows at the moment of the call, so it can be used before and after
  // a step without going stale.
  const auto seen = [&] {
    return platform::map::ViewThroughCamera(
        *map, *camera,
        {static_cast<double>(platform::Input::screenWidth()), static_cast<double>(platform::Input::screenHeight())});
  };
  // Fails if the button refuses the press, then plays one frame so that whatever reacts to the
  // press on the next update has done so.
  const auto press = [&](const char* name) {
    auto* button = engine->Find(app::names::ScreenPath(app::names::screen::kMap) + "/" + name)
                       ->GetComponent<platform::ui::Button>();
    ASSERT_TRUE(button->Press()) << name;
    Frames(1);
  };
  // Touching, moving and lifting take a frame each: a drag is measured from the previous position,
  // so the camera must have seen the finger before it moves.
  const auto drag = [&](platform::Vec2 by) {
    platform::Input::BeginTouch(0, {500, 900});
    Frames(1);
    platform::Input::MoveTouch(0, platform::Vec2{500, 900} + by);
    Frames(1);
    platform::Input::EndTouch(0);
    Frames(1);
  };
  EXPECT_NEAR(seen().Zoom(), 16, 1e-4);
  press("ZoomInButton");
  EXPECT_NEAR(seen().Zoom(), 17, 1e-4);
  press("ZoomOutButton");
  EXPECT_NEAR(seen().Zoom(), 16, 1e-4);
  // This press starts from zoom 16 again, but is held only to a drop of more than 0.1, not to a
  // full level like the two before it.
  press("ZoomOutButton");
  EXPECT_LT(seen().Zoom(), 16 - 0.1);

  // Away: a far search result, and a drag from there.
  app::CatagoriesManager::Instance().OnCategoryClick({25.6872, 32.6396}, 14);
  Frames(1);
  drag({300, -200});
  // Makes sure the view really has left the search result, so that the button has a pan to undo as
  // well as a move of the map.
  EXPECT_GT(std::abs(seen().Center().latitude - 25.6872), 1e-3);
  press("MyPositionButton");
  EXPECT_NEAR(seen().Center().latitude, user.latitude, 1e-6);
  EXPECT_NEAR(seen().Center().longitude, user.longitude, 1e-6);
  EXPECT_NEAR(seen().Zoom(), 16, 1e-4);
  // The user's dot stands on its place on the map that moved.
  const platform::GameObject* dot = engine->Find(app::names::WorldPath(app::names::object::kUserMarker));
  // The marker glides towards its target, so it gets time to arrive before its position is turned
  // back into coordinates.
  Advance(3);
  const platform::map::LatLon under = map->WorldToGeoPosition(dot->transform().position());
  EXPECT_NEAR(under.latitude, user.latitude, 1e-5);
  EXPECT_NEAR(under.longitude, user.longitude, 1e-5);

  // "Reset view" and "My position" differ: the first only takes the camera back.
  drag({200, 0});
  press("CameraResetButton");
  EXPECT_NEAR(seen().Center().latitude, user.latitude, 1e-6) << "back to the view the screen started with";

  // While the history screen shows its map, a drag moves its camera and not the map screen's.
  platform::nav::Navigation::Send(app::names::event::kOpenHistory);
  Frames(2);
  auto* pinCamera = engine->Find(app::names::ScreenPath(app::names::screen::kHistory) + "/PinMapCamera")
                        ->GetComponent<platform::Camera>();
  // Both positions are copied before the drag; the comparison for the hidden map's camera is
  // exact, since it must not move at all.
  const platform::Vec3 mapCameraAt = camera->transform().position();
  const platform::Vec3 pinCameraAt = pinCamera->transform().position();
  drag({150, 100});
  EXPECT_EQ(camera->transform().position(), mapCameraAt);
  EXPECT_NE(pinCamera->transform().position(), pinCameraAt);
  auto* zoomIn = engine->Find(app::names::ScreenPath(app::names::screen::kHistory) + "/ZoomInButton")
                     ->GetComponent<platform::ui::Button>();
  const float height = pinCamera->transform().position().y;
  ASSERT_TRUE(zoomIn->Press());
  // One level closer doubles the scale of the ground, which means half the height.
  EXPECT_NEAR(pinCamera->transform().position().y, height / 2, 1e-3);
}

}  // namespace
