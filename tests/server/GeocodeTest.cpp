// GET /geocode on a real server over loopback: its parameters, the index it needs, and the
// app's HTTP geocoder reading its answers back as the embedded gazetteer gives them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/PhotonGeocoder.h"
#include "platform/web/WebSettings.h"
#include "server/core/WaymarkServer.h"
#include "tests/support/DemoServer.h"

namespace {

namespace fs = std::filesystem;
using platform::json::JsonDocument;
using platform::json::JsonValue;
using platform::map::GeocodeQuery;

// Each test calls Start before it uses client_ or Url(), since both need the port of a running
// server. TearDown stops the server first and then puts the saved web settings back, so later
// tests do not inherit the changed ones.
class GeocodeServer : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::web::GetWebSettings();
    auto settings = saved_;
    settings.reuseConnections = false;  // each case stops its server
    platform::web::SetWebSettings(settings);
  }
  void TearDown() override {
    server_.Stop();
    platform::web::SetWebSettings(saved_);
  }

  // Options are filled in before server_.Start(), and the client is made after it, when the port
  // is known. The path may be empty or name no file: the server still has to start, and its
  // searches then answer 503.
  void Start(const std::string& gazetteer, int perSecond = 1000) {
    server::ServerOptions& options = server_.options;
    options.limits.geocodesPerSecond = perSecond;  // the cases come faster than anyone types
    // Searches read the gazetteer alone: an SQLite file in any run, and no demo places.
    options.dbPath = dir_ + "/waymark.db";
    options.seedDemo = false;
    options.threads = 4;
    options.gazetteerPath = gazetteer;
    auto started = server_.Start();
    ASSERT_TRUE(started) << started.error();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/geocode"; }

  testsupport::DemoServer server_{"wm-geocode-server"};
  // Initialised from server_, so it must stay declared after it: members are built in the order of
  // their declaration.
  std::string dir_ = server_.Folder().string();
  platform::web::WebSettings saved_;
  std::unique_ptr<httplib::Client> client_;
};

// 400 is for parameters that cannot be used. A search that finds nothing, be it for zzqqxx or
// under the tag highway, is a 200 with an empty list.
TEST_F(GeocodeServer, ParametersAreCheckedBeforeSearching) {
  Start(WM_GAZETTEER_INDEX);
  struct Case {
    const char* query;
    int status;
    const char* firstName;  // of a 200 answer; "" for none
  };
  // lat and lon come as a pair or not at all, and the ends of their ranges count: 90 and 180 pass,
  // 90.000001 and -180.000001 do not. An accented, an Arabic and a mistyped spelling must each
  // lead to the name as the index gives it.
  const Case cases[] = {
      {"q=aswan", 200, "Aswan"},
      {"q=Asw%C4%81n&limit=1", 200, "Aswan"},
      {"q=aswan&lat=24.1&lon=32.9&limit=3&osm_tag=place", 200, "Aswan"},
      {"q=aswan&osm_tag=place%3Acity", 200, "Aswan"},
      {"q=aswan&limit=500", 200, "Aswan"},  // capped, not refused
      {"q=aswan&osm_tag=highway", 200, ""},
      {"q=zzqqxx", 200, ""},
      {"q=%D8%A3%D8%B3%D9%88%D8%A7%D9%86", 200, "Aswan"},  // أسوان
      {"q=Alexandira&limit=1", 200, "Alexandria"},
      {"", 400, ""},
      {"q=", 400, ""},
      {"q=%20%20", 400, ""},
      {"q=aswan&limit=0", 400, ""},
      {"q=aswan&limit=-2", 400, ""},
      {"q=aswan&limit=ten", 400, ""},
      {"q=aswan&lat=24.1", 400, ""},
      {"q=aswan&lon=32.9", 400, ""},
      {"q=aswan&lat=90&lon=180", 200, "Aswan"},  // the ends of the ranges are places too
      {"q=aswan&lat=-90&lon=-180", 200, "Aswan"},
      {"q=aswan&lat=90.000001&lon=0", 400, ""},
      {"q=aswan&lat=0&lon=-180.000001", 400, ""},
      {"q=aswan&lat=91&lon=0", 400, ""},
      {"q=aswan&lat=0&lon=-180.5", 400, ""},
      {"q=aswan&lat=north&lon=east", 400, ""},
      {"q=aswan&lat=1e2&lon=0", 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    auto res = client_->Get(std::string("/geocode?") + c.query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    const auto body = JsonDocument::Parse(res->body).value_or(JsonDocument());
    ASSERT_TRUE(body.IsObject()) << res->body;
    if (c.status != 200) {
      EXPECT_TRUE(body.Has("message")) << res->body;
      continue;
    }
    EXPECT_EQ(body["type"].String().value_or(""), "FeatureCollection");
    const JsonValue features = body["features"];
    // firstName is a C string, so its first character is tested; comparing it with "" would
    // compare pointers.
    if (*c.firstName == '\0') {
      EXPECT_EQ(features.Size(), 0U) << res->body;
    } else {
      ASSERT_GT(features.Size(), 0U);
      EXPECT_EQ(features[0]["properties"]["name"], c.firstName);
      // An answer holds 50 places at most, even for the case that asks for 500.
      EXPECT_LE(features.Size(), 50U);
    }
  }
}

// Photon's clients read the answer as it has always been written: keys in byte order, the
// coordinates' digits as they were. Recorded from the answers as the server wrote them before.
TEST_F(GeocodeServer, AnswersKeepTheirText) {
  Start(WM_GAZETTEER_INDEX);
  struct Case {
    const char* query;
    const char* body;
  };
  const Case cases[] = {
      {"q=sant%20julia%20de%20loria",
       R"json({"features":[{"geometry":{"coordinates":[1.49129,42.46372],"type":"Point"},"properties":{"country":"Andorra","countrycode":"AD","name":"Sant Julià de Lòria","osm_id":"3039163","osm_key":"place","state":"Sant Julià de Loria"},"type":"Feature"}],"type":"FeatureCollection"})json"},
      {"q=kairo&limit=2",
       R"json({"features":[{"geometry":{"coordinates":[31.24967,30.06263],"type":"Point"},"properties":{"country":"Egypt","countrycode":"EG","name":"Cairo","osm_id":"360630","osm_key":"place","state":"Cairo"},"type":"Feature"},{"geometry":{"coordinates":[10.09633,35.6781],"type":"Point"},"properties":{"country":"Tunisia","countrycode":"TN","name":"Kairouan","osm_id":"2473449","osm_key":"place","state":"Kairouan"},"type":"Feature"}],"type":"FeatureCollection"})json"},
      {"q=zzqqxx", R"json({"features":[],"type":"FeatureCollection"})json"},
      {"limit=2", R"json({"message":"missing search term 'q'"})json"},
  };
  for (const Case& c : cases) {
    auto res = client_->Get(std::string("/geocode?") + c.query);
    ASSERT_TRUE(res) << c.query;
    // Compares the raw text: parsing first would hide a change in key order, such as type before
    // features, or in digits, such as 35.6781 written as 35.67810.
    EXPECT_EQ(res->body, c.body) << c.query;
  }
}

TEST_F(GeocodeServer, OneAddressSearchesAtABoundedRate) {
  // One a second, in a burst of two: a flood from one address is answered 429 at once.
  Start(WM_GAZETTEER_INDEX, 1);
  constexpr int kSent = 20;
  int served = 0;
  int refused = 0;
  for (int i = 0; i < kSent; ++i) {
    auto res = client_->Get("/geocode?q=aswan");
    ASSERT_TRUE(res);
    if (res->status == 429) {
      ++refused;
      EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    } else {
      EXPECT_EQ(res->status, 200) << res->body;
      ++served;
    }
  }
  // A burst's worth, and whatever refilled while the requests ran.
  EXPECT_GE(served, 2);
  // About 2 requests plus one for each second elapsed are served, so some of the 20 are refused as
  // long as the loop takes less than 18 seconds. Exact counts would depend on the machine's speed.
  EXPECT_GE(refused, 1);
  EXPECT_EQ(served + refused, kSent);
}

TEST_F(GeocodeServer, WithoutAnIndexAnswers503) {
  // No path and a path to a file that is not there have to give the same answer. Each pass starts
  // the server with its own path and stops it at the end, before the next Start.
  for (const std::string& gazetteer : {std::string(), dir_ + "/nowhere.sqlite"}) {
    SCOPED_TRACE(gazetteer);
    Start(gazetteer);
    auto res = client_->Get("/geocode?q=aswan");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    const auto body = JsonDocument::Parse(res->body).value_or(JsonDocument());
    EXPECT_EQ(body["message"].String().value_or(""), "the gazetteer index is not installed") << res->body;

    platform::map::PhotonGeocoder geocoder(Url());
    // Search hands back a pending result, so Wait comes before Take. The error must carry both the
    // status and the server's own message.
    auto search = geocoder.Search(GeocodeQuery{"aswan", {}, "", 5});
    search.Wait();
    const auto answer = search.Take();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find("503"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find(": the gazetteer index is not installed"), std::string::npos) << answer.error();
    server_->Stop();
  }
}

// Through the server, a search finds what the embedded gazetteer finds, in the same order.
TEST_F(GeocodeServer, HttpGeocoderMatchesTheEmbeddedOne) {
  // Both sides search the same index file, so a difference points to the way over HTTP: the query
  // put into a URL, or the answer written and read back as JSON.
  Start(WM_GAZETTEER_INDEX);
  platform::map::PhotonGeocoder geocoder(Url());
  // Alexandria is asked for near two points, by the towns of that name in Virginia and Minnesota,
  // so a position has to survive the trip as well. Country codes come in both letter cases, and
  // zzqqxx checks that finding nothing is an empty list rather than an error.
  std::vector<GeocodeQuery> queries = {
      {"aswan", {}, "", 10},
      {"sidi salim", {}, "eg", 5},
      {"sant julia de loria", {}, "AD", 3},
      {"alexandria", platform::map::LatLon{38.8, -77.0}, "", 4},
      {"alexandria", platform::map::LatLon{45.9, -95.4}, "us", 6},
      {"القاهرة", {}, "", 5},
      {"Alexandira", {}, "", 5},
      {"kairo", {}, "eg", 3},
      {"zzqqxx", {}, "", 10},
  };
  for (const GeocodeQuery& query : queries) {
    SCOPED_TRACE(query.text + "/" + query.country);
    const auto embedded = platform::map::GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query);
    ASSERT_TRUE(embedded) << embedded.error();
    auto search = geocoder.Search(query);
    search.Wait();
    const auto remote = search.Take();
    ASSERT_TRUE(remote) << remote.error();
    // A different count stops the test before at(i) could run past the shorter list. For zzqqxx
    // both lists are empty and the loop does nothing.
    ASSERT_EQ(remote->size(), embedded->size());
    for (std::size_t i = 0; i < remote->size(); ++i) {
      const auto& r = remote->at(i);
      const auto& e = embedded->at(i);
      // Results are paired by position, so the same places in another order fail.
      EXPECT_EQ(r.id, e.id);
      EXPECT_EQ(r.placeName, e.placeName);
      EXPECT_EQ(r.address, e.address);
      EXPECT_EQ(r.countryCode, e.countryCode);
      // Coordinates travel as decimal text, so the digits written must bring back the same double,
      // within the four units in the last place that EXPECT_DOUBLE_EQ allows.
      EXPECT_DOUBLE_EQ(r.center.latitude, e.center.latitude);
      EXPECT_DOUBLE_EQ(r.center.longitude, e.center.longitude);
    }
  }
}

}  // namespace
