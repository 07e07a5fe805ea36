#pragma once
// The boot scene against the reference server, logged in as the demo user, with the booking
// screen reached as a chosen search result reaches it.
#include <ctime>
#include <string>

#include "app/SceneNames.h"
#include "app/backend/PlaceType.h"
#include "app/booking/TimeManager.h"
#include "app/booking/TrafficPopup.h"
#include "platform/device/FixedLocationSource.h"
#include "server/core/DemoAccount.h"
#include "tests/app/account/AccountFixture.h"
#include "tests/support/LocalAt.h"

namespace bookingtest {

inline const std::string kBooking = app::names::ScreenPath(app::names::screen::kBooking) + "/";

using testsupport::LocalAt;

class Booking : public accounttest::AppAgainstServer {
 public:
  void LogIn() {
    LogInAsDemo();
    ASSERT_TRUE(Settle());
  }
  // What selecting a search result does: the place's five fields, the preset, the event.
  void Choose(app::PlaceType type, const std::string& id, const std::string& name, const std::string& lat = "0",
              const std::string& lng = "0") {
    app::TimeManager& t = Manager();
    t.GooglePlaceName = name;
    t.Latitude = lat;
    t.Longitude = lng;
    t._placeType = type;
    t.PlaceID = id;
    t.CurrentTime();
    platform::nav::Navigation::Send(app::names::event::kCategoryClick);
    Frame();
    Frame();
  }
  app::TimeManager& Manager() { return app::TimeManager::Instance(); }
  std::string Field(const std::string& path) { return At<platform::ui::InputField>(kBooking + path).text(); }
  void Set(const std::string& path, const std::string& text) { Type(kBooking + path, text); }
  void SetSlot(const std::string& year, const std::string& month, const std::string& day, const std::string& hour,
               const std::string& minute) {
    Set("Date/Year", year);
    Set("Date/Month", month);
    Set("Date/Day", day);
    Set("From/Hour", hour);
    Set("From/Minute", minute);
  }
  bool OrderConfirmShown() { return ShownActive(std::string(kBooking) + "OrderConfirm"); }
  platform::nav::Popup& Traffic() { return *platform::nav::Popup::Find(app::names::popup::kTraffic); }
  app::TrafficPopup& TrafficRows() { return *Traffic().gameObject().GetComponent<app::TrafficPopup>(); }
};

}  // namespace bookingtest
