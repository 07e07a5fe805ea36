// The map screen's place search in the boot scene: the typing sequence, the two kinds of
// card and their order, the nothing-found answer, selecting a card for booking, centring on
// the user, and a geocoder service that fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/search/CatagoriesManager.h"
#include "app/search/CategoryResult.h"
#include "app/search/ForwardGeocodeUserInput.h"
#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GeocoderService.h"
#include "platform/map/PhotonGeocoder.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "server/storage/Database.h"
#include "server/storage/Statement.h"
#include "tests/app/booking/BookingFixture.h"
#include "tests/support/TestHttpServer.h"

namespace {

using app::PlaceType;

const std::string kField = app::names::ScreenPath(app::names::screen::kMap) + "/Search/SearchField";

// Drives the search as a user would, by typing into the field, and reads the results from the card
// list, the map and the log. The log lines also serve as the signal that an answer has been dealt
// with.
class Search : public bookingtest::Booking {
 public:
  void SetUp() override {
    // The base fixture has to come first. The geocoder is then installed before the login, so it
    // is there by the time the field can be used.
    Booking::SetUp();
    platform::map::GeocoderService::Use(std::make_unique<platform::map::GazetteerGeocoder>(WM_GAZETTEER_INDEX));
    LogIn();
    ASSERT_TRUE(RunUntil([&] { return ShownActive(kField); }));
  }
  void TearDown() override {
    Booking::TearDown();
    // The geocoder is held by a process-wide service, so it is taken out again, and only after the
    // base fixture has been torn down.
    platform::map::GeocoderService::Use(nullptr);
  }

  app::ForwardGeocodeUserInput& Input() { return *engine->Find(kField)->GetComponent<app::ForwardGeocodeUserInput>(); }
  app::CatagoriesManager& Places() { return app::CatagoriesManager::Instance(); }
  // The cards come in the order of the parent's children, which is what the cases on ordering
  // compare. Cards that are no longer alive are skipped.
  std::vector<app::CategoryResult*> Cards() {
    std::vector<app::CategoryResult*> out;
    for (platform::Transform* child : Places().ParentObject->transform().children())
      if (child->gameObject().IsAlive()) out.push_back(child->gameObject().GetComponent<app::CategoryResult>());
    return out;
  }
  std::vector<std::string> CardNames() {
    std::vector<std::string> out;
    for (app::CategoryResult* c : Cards()) out.push_back(c->HEader->text);
    return out;
  }
  // The log grows throughout a case, so for a repeated search the count is taken beforehand and
  // compared, not expected to be a fixed number.
  int Lines(const std::string& fragment) {
    int n = 0;
    for (const std::string& line : log.Lines())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Until the geocoder's answer for the current search has been turned into cards.
  bool GeocoderAnswered(int before) {
    // `before` must be counted before the text is typed. If it were counted afterwards, an answer
    // already logged would be included and the wait would be for one that never comes.
    return RunUntil([&] { return Lines("Getting response") > before; });
  }
  void AddCategoryPlace(const std::string& name, double lat, double lng) {
    // Opens the server's own database file a second time and adds the row there, so the running
    // server finds the place in its next search. The place goes to the category with the lowest
    // id, so at least one category must exist.
    server::Database db;
    ASSERT_TRUE(db.Open(server->Options().dbPath));
    server::Statement st = db.Prepare(
        "INSERT INTO places (category_id, name, lat, lng, place_type, created_at, updated_at) "
        "VALUES ((SELECT MIN(id) FROM categories), ?1, ?2, ?3, 'QR', 'c', 'c')");
    st.Bind(1, name).Bind(2, lat).Bind(3, lng);
    ASSERT_TRUE(st.Run());
  }
  int Markers() {
    int n = 0;
    // The list can hold empty entries, so its size is not the number of markers.
    for (const auto& m : Places()._spawnOnMap->_spawnedObjects)
      if (m) ++n;
    return n;
  }
  float ListHeight() { return Places().rt->sizeDelta.y; }
};

TEST_F(Search, TypingSendsTheFirstLetterAndTheGeocoderSearchesTheWholeText) {
  const int answered = Lines("Getting response");
  // The first change sends "C" and sets callonce. The four that follow find it set and send
  // nothing, yet the geocoder still works on "Cairo" because it reads the field later.
  for (const char* text : {"C", "Ca", "Cai", "Cair", "Cairo"}) Type(kField, text);
  EXPECT_TRUE(Input().callonce) << "later letters only clear while the first is pending";
  ASSERT_TRUE(GeocoderAnswered(answered));
  EXPECT_EQ(Lines("response........"), 1) << "one backend search for five letters";
  EXPECT_FALSE(Input().callonce);
  const auto cards = Cards();
  // Two cards from the geocoder plus at least one from the backend; this also keeps the index size
  // - 2 in range.
  ASSERT_GE(cards.size(), 3u);
  // The backend searched "C" (many places), the geocoder the field's text "Cairo".
  EXPECT_GT(cards.size() - 2, 1u);
  // The geocoder's two places are the last two cards: with seven cards they are at 5 and 6.
  EXPECT_EQ(cards[cards.size() - 2]->HEader->text, "Cairo");
  EXPECT_EQ(cards.back()->HEader->text, "New Cairo");
  EXPECT_EQ(cards.back()->_placeType, PlaceType::GoogleMapPlace);

  const int again = Lines("Getting response");
  Type(kField, "Cairo T");
  EXPECT_TRUE(Input().callonce) << "the next letter after the list sends the whole text";
  ASSERT_TRUE(GeocoderAnswered(again));
  // "Cairo T" matches one backend place and adds nothing from the geocoder. The earlier list is
  // gone as well, so the new search did not add to it.
  EXPECT_EQ(CardNames(), std::vector<std::string>{"Cairo Tower"});
  EXPECT_EQ(Cards()[0]->_placeType, PlaceType::CalegoryPlace);
}

TEST_F(Search, BackendPlacesComeFirstThenGeocoderPlacesOneRowEach) {
  // Gate is inserted before Bazaar, yet Bazaar is expected first: the backend's places are listed
  // by name and not by insertion.
  AddCategoryPlace("Cairo Gate", 30.05, 31.26);
  AddCategoryPlace("Cairo Bazaar", 30.04, 31.25);
  const int answered = Lines("Getting response");
  Type(kField, "Cairo");
  ASSERT_TRUE(GeocoderAnswered(answered));
  EXPECT_EQ(CardNames(), (std::vector<std::string>{"Cairo Bazaar", "Cairo Gate", "Cairo Tower", "Cairo", "New Cairo"}));
  const auto cards = Cards();
  for (std::size_t i = 0; i < cards.size(); ++i)
    EXPECT_EQ(cards[i]->_placeType, i < 3 ? PlaceType::CalegoryPlace : PlaceType::GoogleMapPlace) << i;
  // Five cards at one row height each. A list that kept the height of an earlier search would fail
  // here.
  EXPECT_FLOAT_EQ(ListHeight(), 5.0f * static_cast<float>(Places().prefebsize));
  // Card 1 is Cairo Gate. Checking both values on an inserted place shows that latitude and
  // longitude reach the card unrounded and in the right order.
  EXPECT_NEAR(cards[1]->latLong.latitude, 30.05, 1e-9);
  EXPECT_NEAR(cards[1]->latLong.longitude, 31.26, 1e-9);
}

TEST_F(Search, NothingFoundShowsTheMessageAndStillListsGeocoderPlacesThenEmptyingReArms) {
  const int answered = Lines("Getting response");
  // The backend has no place of this name but the geocoder does, so the two answers can be told
  // apart.
  Type(kField, "Sharm");
  ASSERT_TRUE(GeocoderAnswered(answered));
  EXPECT_TRUE(Internet().gameObject().activeInHierarchy());
  EXPECT_EQ(Internet().labels(), std::vector<std::string>{"No place found for \"Sharm\""});
  EXPECT_EQ(CardNames(), std::vector<std::string>{"Sharm el-Sheikh"});
  EXPECT_TRUE(Input().callonce) << "a nothing-found answer keeps the search pending";

  Type(kField, "Sharm e");
  // "Sharm e" would match the same geocoder place, but with callonce still set the change empties
  // the list and starts no search.
  EXPECT_TRUE(Cards().empty()) << "a change only clears while pending";
  EXPECT_EQ(Lines("callonceTrue"), 1);

  Type(kField, "");
  EXPECT_TRUE(Cards().empty());
  // Emptying the field is the way out of the pending state that a nothing-found answer leaves
  // behind.
  EXPECT_FALSE(Input().callonce);
  Type(kField, "S");
  EXPECT_TRUE(Input().callonce) << "emptying the field re-arms the backend search";
}

// Neither the backend nor the map knows the name: a line under the field says so, until the
// text changes. While anything is listed it stays away.
TEST_F(Search, ANameNobodyHasSaysSoUnderTheFieldUntilTheTextChanges) {
  const std::string none = app::names::ScreenPath(app::names::screen::kMap) + "/Search/NoResults";
  int answered = Lines("Getting response");
  Type(kField, "Qqzzqq");
  ASSERT_TRUE(GeocoderAnswered(answered));
  EXPECT_TRUE(Cards().empty());
  ASSERT_TRUE(ShownActive(none)) << "nothing says why the list is empty";
  EXPECT_EQ(engine->Find(none + "/Message")->GetComponent<platform::ui::Text>()->text,
            "No place called \"Qqzzqq\" found. Check the spelling, or try the name of a town.");
  Type(kField, "Qqzzq");
  EXPECT_FALSE(ShownActive(none)) << "the line outlived the text it was about";

  Type(kField, "");
  answered = Lines("Getting response");
  Type(kField, "Sharm");
  ASSERT_TRUE(GeocoderAnswered(answered));
  EXPECT_FALSE(Cards().empty());
  EXPECT_FALSE(ShownActive(none)) << "the line shows over a list";
}

TEST_F(Search, SelectingACardHandsThePlaceToBookingWithOneMarker) {
  const int answered = Lines("Getting response");
  Type(kField, "Cairo");
  ASSERT_TRUE(GeocoderAnswered(answered));
  ASSERT_EQ(CardNames(), (std::vector<std::string>{"Cairo Tower", "Cairo", "New Cairo"}));
  struct Case {
    std::size_t card;
    PlaceType type;
    bool byButton;  // once the booking screen covers the map, the card is selected directly
  };
  for (const Case c : {Case{0, PlaceType::CalegoryPlace, true}, Case{2, PlaceType::GoogleMapPlace, false}}) {
    app::CategoryResult* card = Cards()[c.card];
    const int clicks = SentCount(app::names::event::kCategoryClick);
    if (c.byButton)
      ASSERT_TRUE(
          card->gameObject().transform().Find("Button")->gameObject().GetComponent<platform::ui::Button>()->Press());
    else
      card->OnCategoryClick();
    const app::TimeManager& t = Manager();
    EXPECT_EQ(t.GooglePlaceName, card->HEader->text);
    EXPECT_EQ(t._placeType, c.type);
    EXPECT_EQ(t.PlaceID, card->PlaceID);
    EXPECT_FALSE(t.PlaceID.empty());
    EXPECT_NEAR(std::stod(t.Latitude), card->latLong.latitude, 1e-5);
    EXPECT_NEAR(std::stod(t.Longitude), card->latLong.longitude, 1e-5);
    EXPECT_EQ(SentCount(app::names::event::kCategoryClick), clicks + 1);
    EXPECT_EQ(Markers(), 1) << "the previous selection's marker is replaced";
    EXPECT_EQ(Places()._map->CenterLatitudeLongitude(), card->latLong);
    EXPECT_DOUBLE_EQ(Places()._map->Zoom(), 14);
    EXPECT_EQ(Cards().size(), 3u) << "the list stays behind the booking screen";
    EXPECT_FALSE(Places().IsListOpen()) << "the choice closes the list, so the map shows the place";
    Frame();
  }
}

// The booking registers a map place with the position as the backend reads numbers: up to 15
// significant digits with the trailing zeros dropped, never cut to six decimals.
TEST_F(Search, TheSelectedPlacesPositionGoesToBookingAsNumberText) {
  const int answered = Lines("Getting response");
  Type(kField, "Cairo");
  ASSERT_TRUE(GeocoderAnswered(answered));
  ASSERT_FALSE(Cards().empty());
  struct Case {
    platform::map::LatLon position;
    const char* latitude;
    const char* longitude;
  };
  for (const Case c :
       {Case{{22.29305509999999, 70}, "22.2930551", "70"}, Case{{30.123456789, -31.5}, "30.123456789", "-31.5"},
        Case{{-0.000012345, 179.99999999}, "-1.2345E-05", "179.99999999"}}) {
    app::CategoryResult* card = Cards().back();
    card->latLong = c.position;
    card->OnCategoryClick();
    EXPECT_EQ(Manager().Latitude, c.latitude);
    EXPECT_EQ(Manager().Longitude, c.longitude);
    Frame();
  }
}

// The centre-on-me control of the map screen redraws the search's map on the user's marker.
TEST_F(Search, CentreOnMeCentresTheSearchMapOnTheUserAtZoom16) {
  auto* marker = engine->FindObjectOfType<app::PositionWithLocationProvider>();
  ASSERT_NE(marker, nullptr);
  platform::map::Location here;
  here.LatitudeLongitude = {30.0444, 31.2357};
  here.IsLocationUpdated = true;
  marker->LocationProvider_OnLocationUpdated(here);
  // Moves the map to another place and zoom first, so the expected centre and zoom cannot be left
  // over from the start.
  Places().OnCategoryClick({10, 10}, 5);
  marker->OnMapClick();
  // An exact comparison: the reading passed to the marker has to reach the map unrounded.
  EXPECT_EQ(Places()._map->CenterLatitudeLongitude(), here.LatitudeLongitude);
  EXPECT_DOUBLE_EQ(Places()._map->Zoom(), 16);
}

// A geocoder service that cannot be reached, fails or answers nonsense costs the search its
// map places only: the backend's places are listed, the field keeps the user's text, and the
// log says what went wrong and where.
TEST_F(Search, AFailingGeocoderLeavesTheBackendsPlacesAndLogsWhy) {
  // A server just for the geocoder, separate from the backend, so the geocoder can fail while the
  // backend goes on answering.
  testsupport::TestHttpServer service;
  service.Get("/down",
              testsupport::TestHttpServer::Reply(500, R"({"message":"index rebuilding"})", "application/json"));
  service.Get("/garbage", testsupport::TestHttpServer::Reply(200, "<html>busy</html>", "application/json"));
  // The reasons are pieces of text that must all stand in the one log line found for this address.
  struct Case {
    std::string url;
    std::vector<std::string> reasons;
  };
  // Three ways to fail: no connection, since nothing is expected to listen on port 1; an error
  // status with a message in its body; and a good status whose body is not JSON despite its
  // content type.
  const Case cases[] = {
      {"http://127.0.0.1:1/api", {"the geocoder at http://127.0.0.1:1/api cannot be reached"}},
      {service.Url("/down"),
       {"the geocoder at " + service.Url("/down") + " answered HTTP/1.1 500", "index rebuilding"}},
      {service.Url("/garbage"), {"the geocoder at " + service.Url("/garbage"), "not JSON"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Replaces the geocoder installed by SetUp, and then the one from the round before.
    platform::map::GeocoderService::Use(std::make_unique<platform::map::PhotonGeocoder>(c.url));
    const int answered = Lines("Getting response");
    Type(kField, "Cairo");
    ASSERT_TRUE(GeocoderAnswered(answered));
    ASSERT_TRUE(Settle());
    // With a working geocoder the same text also lists "Cairo" and "New Cairo"; here just the
    // backend's place is left.
    EXPECT_EQ(CardNames(), std::vector<std::string>{"Cairo Tower"});
    EXPECT_EQ(Cards()[0]->_placeType, PlaceType::CalegoryPlace);
    EXPECT_EQ(At<platform::ui::InputField>(kField).text(), "Cairo");
    EXPECT_FALSE(Input().callonce) << "the next letter searches again";
    std::string failure;
    // Keeps the last line that names both a geocoder and this round's address. The addresses
    // differ, so a line from an earlier round cannot be taken for it.
    for (const std::string& line : log.Lines())
      if (line.find("geocoder") != std::string::npos && line.find(c.url) != std::string::npos) failure = line;
    for (const std::string& reason : c.reasons) EXPECT_NE(failure.find(reason), std::string::npos) << failure;
    EXPECT_NE(failure.find("Cairo"), std::string::npos) << "the log names the search: " << failure;
    // Empties the field so that typing "Cairo" in the next round is a change again and starts a
    // new search.
    Type(kField, "");
  }
}

// The map's answer for a text the user has since cleared, or typed on, is an old question's:
// it lists nothing and says nothing, so it never covers the map for a search left behind.
TEST_F(Search, AGeocoderAnswerForATextNoLongerInTheFieldIsNotShown) {
  testsupport::TestHttpServer service;
  std::atomic<bool> release{false};
  service.Get("/api", [&](const testsupport::RecordedRequest&, httplib::Response& res) {
    while (!release && service.Pause(std::chrono::milliseconds(10))) {
    }
    res.set_content(R"({"type":"FeatureCollection","features":[]})", "application/json");
  });
  const std::string none = app::names::ScreenPath(app::names::screen::kMap) + "/Search/NoResults";
  struct Case {
    const char* what;
    std::function<void()> leave;  // what the user does while the map is asked
    std::string left;             // the field's text after it
  };
  const Case cases[] = {
      {"cleared with the ×", [&] { Input().ClearSearch(); }, ""},
      {"typed on", [&] { Type(kField, "Qqzzqqx"); }, "Qqzzqqx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::map::GeocoderService::Use(std::make_unique<platform::map::PhotonGeocoder>(service.Url("/api")));
    release = false;
    service.ClearRequests();
    Type(kField, "Qqzzqq");
    ASSERT_TRUE(RunUntil([&] { return service.RequestCount() > 0; })) << "the map was never asked";
    c.leave();
    const int stale = Lines("was answered after the search changed");
    release = true;
    // Until the answer is in: set aside as old, or (wrongly) shown.
    ASSERT_TRUE(RunUntil([&] {
      return Lines("was answered after the search changed") > stale || ShownActive(none) || !Cards().empty();
    }));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(ShownActive(none)) << "an old search's notice covers the map";
    EXPECT_TRUE(Cards().empty());
    EXPECT_EQ(At<platform::ui::InputField>(kField).text(), c.left);
    Input().ClearSearch();
    Type(kField, "");
  }
}

// The same text searched again with the search button: the first search's map answer comes
// while the list is empty for the second, and its "no place called" notice stayed over the
// place the second search then listed.
TEST_F(Search, AMapAnswerToTheSameTextSearchedBeforeIsNotShownOverTheNewList) {
  testsupport::TestHttpServer service;
  std::atomic<bool> release{false};
  service.Get("/api", [&](const testsupport::RecordedRequest&, httplib::Response& res) {
    while (!release && service.Pause(std::chrono::milliseconds(10))) {
    }
    res.set_content(R"({"type":"FeatureCollection","features":[]})", "application/json");
  });
  platform::map::GeocoderService::Use(std::make_unique<platform::map::PhotonGeocoder>(service.Url("/api")));
  const std::string none = app::names::ScreenPath(app::names::screen::kMap) + "/Search/NoResults";
  Type(kField, "Cairo T");
  ASSERT_TRUE(RunUntil([&] { return service.RequestCount() > 0; })) << "the map was never asked";
  ASSERT_EQ(CardNames(), std::vector<std::string>{"Cairo Tower"});
  const int stale = Lines("was answered after the search changed");
  Input().OnSearch();
  release = true;
  // Until both map answers are in: the first set aside (or, wrongly, listed), the second listed.
  const int listed = Lines("Getting response");
  ASSERT_TRUE(RunUntil([&] {
    const int handled = Lines("Getting response") - listed + Lines("was answered after the search changed") - stale;
    return service.RequestCount() > 1 && handled >= 2;
  }));
  EXPECT_EQ(Lines("was answered after the search changed"), stale + 1) << "the first search's answer was used";
  EXPECT_EQ(CardNames(), std::vector<std::string>{"Cairo Tower"});
  EXPECT_FALSE(ShownActive(none)) << "the notice covers the place found";
}

// With no geocoder to ask at all, the field says so. That text is a change like any other: it
// empties the list, and since the backend's answer is still being listed it sends nothing.
TEST_F(Search, WithoutAGeocoderTheFieldSaysSo) {
  // Takes out the geocoder that SetUp installed, leaving the service with none.
  platform::map::GeocoderService::Use(nullptr);
  const int answered = Lines("Getting response");
  Type(kField, "Cairo");
  ASSERT_TRUE(GeocoderAnswered(answered));
  ASSERT_TRUE(Settle());
  // The notice replaces the typed "Cairo", whereas a geocoder that fails leaves the text as it
  // was.
  EXPECT_EQ(At<platform::ui::InputField>(kField).text(), app::ForwardGeocodeUserInput::kNoGeocodeResponse);
  // The backend did find a place for "Cairo", but the notice written into the field cleared it
  // from the list.
  EXPECT_TRUE(Cards().empty());
  // Still one backend search, so the notice itself was not sent as something to look for.
  EXPECT_EQ(Lines("response........"), 1);
  // The log names the text that was searched for, although the field no longer shows it.
  EXPECT_TRUE(log.Contains("The place search for \"Cairo\" has no map places: no geocoder installed"));
}

// Needs no boot scene, login or server: the manager gets a bare engine, a parent for its cards and
// a function that makes them.
TEST(CategoryPlaceCard, APositionThatIsNotTwoNumbersGetsNoCard) {
  platform::Debug::Capture log;
  platform::Engine engine;
  platform::GameObject* holder = engine.CreateGameObject("Search");
  auto* places = holder->AddComponent<app::CatagoriesManager>();
  places->ParentObject = engine.CreateGameObject("Content", &holder->transform());
  // Stands in for the card template. The card has the component but no labels or button, so the
  // manager has to cope with their absence. The engine is captured by reference and outlives the
  // manager.
  places->APICategoryPrefeb = [&engine](platform::Transform* parent) {
    platform::GameObject* card = engine.CreateGameObject("Card", parent);
    card->AddComponent<app::CategoryResult>();
    return card;
  };
  struct Case {
    const char* lat;
    const char* lng;
    bool made;
  };
  // The whole text has to be a number: "31,2" starts with 31 but is refused for its comma, and an
  // empty text is refused too. Blanks at either end are accepted.
  for (const Case c : {Case{"30.0444", "31.2357", true}, Case{"abc", "31.2", false}, Case{"", "31.2", false},
                       Case{"30.1", "31,2", false}, Case{" 30.1", "31.2 ", true}}) {
    EXPECT_EQ(places->SetBackendResponseButton("Place", "Street", c.lat, c.lng, "", "", "7"), c.made)
        << c.lat << "," << c.lng;
  }
  // The first and the last case made a card. The last comes after three refusals, so a refusal
  // does not stop later entries.
  EXPECT_EQ(places->CardCount(), 2) << "the list goes on past a bad entry";
  // The line gives the id and the name, so the entry can be found in the backend's data.
  EXPECT_TRUE(log.Contains("category place 7 \"Place\" has no card"));
}

}  // namespace
