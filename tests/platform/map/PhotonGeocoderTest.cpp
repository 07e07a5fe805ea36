// The HTTP geocoder through the real web layer, against a loopback server that plays a
// Photon service: its good answers, and the ways a service fails.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/map/PhotonGeocoder.h"
#include "platform/web/WebSettings.h"
#include "tests/support/TestHttpServer.h"

namespace {

using platform::map::GeocodeAnswer;
using platform::map::GeocodeQuery;
using platform::map::LatLon;
using platform::map::PhotonGeocoder;
using testsupport::TestHttpServer;

constexpr const char* kAnswer = R"json({"type":"FeatureCollection","features":[
  {"type":"Feature","geometry":{"type":"Point","coordinates":[32.89968,24.09082]},
   "properties":{"osm_id":350203,"name":"Aswān","state":"Aswan","country":"Egypt","countrycode":"eg"}},
  {"type":"Feature","geometry":{"type":"Point","coordinates":[-97.1,31.5]},
   "properties":{"osm_id":"w77","name":"Aswan Creek","city":"Waco","country":"United States","countrycode":"US"}},
  {"type":"Feature","geometry":{"type":"Point","coordinates":["east","north"]},
   "properties":{"osm_id":1,"name":"No point","countrycode":"EG"}},
  {"type":"Feature","geometry":{"type":"Point","coordinates":[33.0,24.2]},
   "properties":{"osm_id":9,"name":"Aswan Dam","countrycode":"EG","country":"Egypt"}}
]})json";

GeocodeQuery Query(std::string text, std::string country = "", int limit = 10) {
  GeocodeQuery query;
  query.text = std::move(text);
  query.country = std::move(country);
  query.limit = limit;
  return query;
}

class PhotonGeocoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsListening());
    saved_ = platform::web::GetWebSettings();
    auto settings = saved_;
    settings.reuseConnections = false;  // the server stops after each case
    platform::web::SetWebSettings(settings);
  }
  void TearDown() override { platform::web::SetWebSettings(saved_); }

  GeocodeAnswer Search(const GeocodeQuery& query) {
    PhotonGeocoder geocoder(server_.Url("/api"));
    auto search = geocoder.Search(query);
    search.Wait();
    EXPECT_TRUE(search.IsDone());
    return search.Take();
  }

  TestHttpServer server_;
  platform::web::WebSettings saved_;
};

TEST_F(PhotonGeocoderTest, SendsEveryValueEncoded) {
  server_.Get("/api", TestHttpServer::Reply(200, kAnswer, "application/json"));
  auto near = Query("sidi salim & co/ä", "eg", 3);
  near.proximity = LatLon{31.25, -29.5};
  ASSERT_TRUE(Search(near));
  ASSERT_TRUE(Search(Query("aswan")));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2U);
  // The country filter is applied afterwards, so more than the limit is asked for.
  EXPECT_EQ(requests[0].query,
            "q=sidi%20salim%20%26%20co%2F%C3%A4&lat=31.250000&lon=-29.500000&limit=12&osm_tag=place");
  EXPECT_EQ(requests[1].query, "q=aswan&limit=10&osm_tag=place");  // no proximity: no lat/lon
}

// The proximity goes out as fixed six-decimal texts; one that is no number leaves the search
// unbiased rather than centred on a stand-in.
TEST(PhotonRequestUrlTest, ProximityTexts) {
  struct Case {
    const char* name;
    std::optional<LatLon> proximity;
    const char* url;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"none", std::nullopt, "http://h/api?q=x&limit=5&osm_tag=place"},
      {"a place", LatLon{31.25, -29.5}, "http://h/api?q=x&lat=31.250000&lon=-29.500000&limit=5&osm_tag=place"},
      {"rounded at the last decimal", LatLon{-0.0000004, 179.9999996},
       "http://h/api?q=x&lat=0.000000&lon=180.000000&limit=5&osm_tag=place"},
      {"latitude NaN", LatLon{nan, 1}, "http://h/api?q=x&limit=5&osm_tag=place"},
      {"longitude infinite", LatLon{1, std::numeric_limits<double>::infinity()},
       "http://h/api?q=x&limit=5&osm_tag=place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto query = Query("x", "", 5);
    query.proximity = c.proximity;
    EXPECT_EQ(PhotonGeocoder::RequestUrl("http://h/api", query), c.url);
  }
}

TEST_F(PhotonGeocoderTest, ReadsFeaturesAndFiltersByCountry) {
  server_.Get("/api", TestHttpServer::Reply(200, kAnswer, "application/json"));
  const auto all = Search(Query("aswan"));
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 3U);  // the feature without numeric coordinates is left out
  const auto& first = all->at(0);
  EXPECT_EQ(first.id, "350203");
  EXPECT_EQ(first.placeName, "Aswān");
  EXPECT_EQ(first.address, "Aswan, Egypt");
  EXPECT_EQ(first.countryCode, "EG");
  EXPECT_DOUBLE_EQ(first.center.latitude, 24.09082);
  EXPECT_DOUBLE_EQ(first.center.longitude, 32.89968);
  EXPECT_EQ(all->at(1).address, "Waco, United States");  // no state: the city stands for it
  EXPECT_EQ(all->at(2).address, "Egypt");

  struct Case {
    const char* country;
    int limit;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"eg", 10, {"Aswān", "Aswan Dam"}}, {"EG", 1, {"Aswān"}}, {"Us", 10, {"Aswan Creek"}}, {"FR", 10, {}},
      {"", 2, {"Aswān", "Aswan Creek"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.country) + "/" + std::to_string(c.limit));
    const auto found = Search(Query("aswan", c.country, c.limit));
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> names;
    for (const auto& f : *found) names.push_back(f.placeName);
    EXPECT_EQ(names, c.names);
  }
}

// A broken service is a failure that says what went wrong, never a crash or a hang.
TEST_F(PhotonGeocoderTest, BrokenServiceIsAFailureWithAReason) {
  struct Case {
    const char* path;
    int status;
    const char* body;
    const char* reason;
  };
  const Case cases[] = {
      {"/garbage", 200, "<html>not json", "not JSON"},
      {"/array", 200, "[1,2,3]", "not JSON"},
      {"/other", 200, R"({"error":"busy"})", "not a GeoJSON FeatureCollection"},
      {"/empty", 200, "", "not JSON"},
      {"/down", 500, "internal error", "answered HTTP/1.1 500"},
      {"/missing", 404, "", "answered HTTP/1.1 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server_.Get(c.path, TestHttpServer::Reply(c.status, c.body, "application/json"));
    PhotonGeocoder geocoder(server_.Url(c.path));
    auto search = geocoder.Search(Query("aswan"));
    search.Wait();
    const auto answer = search.Take();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find(c.reason), std::string::npos) << answer.error();
  }
}

TEST_F(PhotonGeocoderTest, SilentServiceTimesOut) {
  auto settings = platform::web::GetWebSettings();
  settings.totalTimeoutMs = 300;
  platform::web::SetWebSettings(settings);
  server_.Get("/api", [this](const testsupport::RecordedRequest&, httplib::Response& res) {
    server_.Pause(std::chrono::seconds(30));  // ends early when the server stops
    res.set_content(kAnswer, "application/json");
  });
  const auto answer = Search(Query("aswan"));
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().find("cannot be reached"), std::string::npos) << answer.error();
}

// The failure names the service, but never credentials or a query that may hold a key.
TEST(PhotonGeocoder, UnreachableServiceIsAFailureThatNamesTheService) {
  struct Case {
    const char* url;
    const char* shown;
  };
  for (const Case c : {Case{"http://127.0.0.1:1/api", "http://127.0.0.1:1/api"},
                       Case{"http://user:s3cret@127.0.0.1:1/api?key=k3y#x", "http://127.0.0.1:1/api"},
                       Case{"http://127.0.0.1:1/a@b", "http://127.0.0.1:1/a@b"}}) {
    SCOPED_TRACE(c.url);
    PhotonGeocoder geocoder(c.url);
    auto search = geocoder.Search(Query("aswan"));
    search.Wait();
    const auto answer = search.Take();
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().find(std::string("the geocoder at ") + c.shown + " cannot be reached"), std::string::npos)
        << answer.error();
    EXPECT_EQ(answer.error().find("s3cret"), std::string::npos);
    EXPECT_EQ(answer.error().find("k3y"), std::string::npos);
  }
}

}  // namespace
