// Search by name, check-around with the phone's swapped coordinates, geocoder places.
#include <set>

#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

using PlaceTest = ServerFixture;

// Gathering the names in a set makes comparisons ignore the order of the answer, but it also
// merges entries that share a name, so a test that cares how many entries came back has to look at
// the size of "data" instead.
std::set<std::string> Names(const JsonValue& answer) {
  std::set<std::string> names;
  for (const JsonValue entry : answer["data"]) names.insert(StringOf(entry["name"]));
  return names;
}

// Five decimals keep a coordinate to within about half a metre of latitude: 31.134202 becomes
// "31.13420". That is close enough for the 100 and 50000 radii used with it.
std::string Text(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", value);
  return buf;
}

TEST_F(PlaceTest, SearchMatchesPartOfTheNameWhateverItsCase) {
  JsonDocument answer = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", "PYRAMID"}});
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  EXPECT_EQ(Names(answer), (std::set<std::string>{"Great Pyramid of Giza", "Red Pyramid", "Step Pyramid of Djoser"}));
  const JsonValue& first = answer["data"][0];
  EXPECT_EQ(first["category"]["category_name"], "Pyramids and Tombs");
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test
  // that leaves the port open. A missing string becomes "" and fails the check.
  EXPECT_EQ(first["dark_image"].String().value_or("").rfind("http://127.0.0.1:", 0), 0u);
}

// The places' addresses carry their Arabic names: a text in Arabic letters finds them there,
// with the Arabic letter forms folded as the geocoder folds them; a Latin text still matches
// the names alone.
TEST_F(PlaceTest, SearchFindsPlacesByTheArabicNamesInTheirAddresses) {
  // Pairs a search text with the complete set of names it must find.
  struct Case {
    const char* text;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"المتحف المصري", {"Egyptian Museum"}},
      {"المتحف المصرى", {"Egyptian Museum"}},             // alef maqsura for yaa
      {"المتحف", {"Egyptian Museum"}},                    // part of the name
      {"المُتحف المَصري", {"Egyptian Museum"}},             // vowel marks
      {"الإسكندرية", {"Bibliotheca Alexandrina"}},        // in "مكتبة الإسكندرية"
      {"مكتبة الاسكندريه", {"Bibliotheca Alexandrina"}},  // no hamza seat, taa marbuta as haa
      {"الجامع الازهر", {"Al-Azhar Mosque"}},
  };
  for (const Case& c : cases) {
    // All cases share the same assertions, so the trace tells which text failed.
    SCOPED_TRACE(c.text);
    JsonDocument answer = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", c.text}});
    ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
    // The sets must be equal, so a surplus match fails as well as a missing one: the single word
    // in the third case may bring up one museum only.
    EXPECT_EQ(Names(answer), c.names);
  }
  // "Egypt" stands in every address, but a Latin text is looked for in the names only.
  JsonDocument latin = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", "Egypt"}});
  ASSERT_EQ(latin["status_code"], "1") << latin.Dump();
  EXPECT_EQ(Names(latin), (std::set<std::string>{"Egyptian Museum", "Grand Egyptian Museum",
                                                 "National Museum of Egyptian Civilization"}));
  // An Arabic text that no name holds finds nothing.
  JsonDocument none = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", "برج إيفل"}});
  EXPECT_EQ(none["status_code"], "0") << none.Dump();
}

TEST_F(PlaceTest, SearchThatFindsNothingRefusesWithAMessage) {
  // "%" and "_" are wildcards in an SQL LIKE pattern, where "%" alone would match every name.
  // Finding nothing shows that they are taken as plain characters.
  for (const char* text : {"Eiffel Tower", "%", "_"}) {
    JsonDocument answer = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", text}});
    EXPECT_EQ(answer["status_code"], "0") << text;
    EXPECT_FALSE(answer["message"].String().value_or("").empty());
  }
}

TEST_F(PlaceTest, AnswersNeverRevealAQrText) {
  std::vector<std::string> codes = AllQrCodes();
  // The count guards the search loop below: with an empty list of codes it would pass without
  // checking anything.
  ASSERT_EQ(codes.size(), 32u);
  PlaceInfo pyramid = Place("Great Pyramid of Giza");
  std::vector<httplib::Result> answers;
  // The raw body is kept so that the codes can be looked for in the whole response, not just in
  // the fields this test knows by name.
  answers.push_back(PostRaw("getplacebyname.php",
                            {{"user_id", ""}, {"token", kDefaultToken}, {"sortby", "category"}, {"name", "a"}}));
  for (const char* type : {"QR", "AR"}) {
    // The wide radius brings in places well beyond the pyramid, so more entries are checked for
    // each type.
    answers.push_back(PostRaw("getplacebyname.php", {{"user_id", ""},
                                                     {"token", kDefaultToken},
                                                     {"sortby", "collectable"},
                                                     {"lattitude", Text(pyramid.lng)},
                                                     {"longitude", Text(pyramid.lat)},
                                                     {"radius", "50000"},
                                                     {"collectable_Type", type}}));
  }
  for (const auto& res : answers) {
    // A Result without a response is false and must not be dereferenced, so this comes before the
    // body is read.
    ASSERT_TRUE(res);
    auto json = JsonDocument::Parse(res->body);
    ASSERT_TRUE(json) << json.error();
    ASSERT_EQ((*json)["status_code"], "1");
    // An empty list would let the loop over the entries pass without testing one.
    ASSERT_GT((*json)["data"].Size(), 0U);
    for (const JsonValue entry : (*json)["data"]) EXPECT_EQ(entry["qr"], "");
    for (const std::string& code : codes) EXPECT_EQ(res->body.find(code), std::string::npos) << code;
  }
}

TEST_F(PlaceTest, CheckAroundReadsTheLongitudeFromLattitude) {
  PlaceInfo pyramid = Place("Great Pyramid of Giza");
  // The parameters are named after the request fields, not after what they hold: for a correct
  // request the first takes the longitude and the second the latitude.
  auto around = [&](const std::string& lattitude, const std::string& longitude, const char* type) {
    return Post("getplacebyname.php", {{"user_id", ""},
                                       {"sortby", "collectable"},
                                       {"lattitude", lattitude},
                                       {"longitude", longitude},
                                       {"radius", "100"},
                                       {"collectable_Type", type}});
  };
  JsonDocument qr = around(Text(pyramid.lng), Text(pyramid.lat), "QR");
  ASSERT_EQ(qr["status_code"], "1") << qr.Dump();
  EXPECT_EQ(Names(qr), std::set<std::string>{"Great Pyramid of Giza"});  // the Sphinx is 470 m away
  // Only the request is swapped. The answer gives the true latitude, 29.979235, under "lattitude".
  EXPECT_EQ(qr["data"][0]["lattitude"], "29.979235");
  EXPECT_EQ(qr["data"][0]["longitude"], "31.134202");

  JsonDocument ar = around(Text(pyramid.lng), Text(pyramid.lat), "AR");
  ASSERT_EQ(ar["status_code"], "1");
  // Counted by size because Names would merge two entries with the same name.
  ASSERT_EQ(ar["data"].Size(), 2u);
  for (const auto& entry : ar["data"]) {
    EXPECT_EQ(entry["place_type"], "AR");
    EXPECT_NE(entry["ar"], "");
    EXPECT_NE(entry["reward_point"], "");
  }

  // Sent the ordinary way round, the position lies in Sudan, far from any place: an empty
  // list, not a refusal, so the camera view does not show a popup every minute.
  JsonDocument unswapped = around(Text(pyramid.lat), Text(pyramid.lng), "QR");
  // The server takes about 29.98 as the longitude and 31.13 as the latitude here, and no place
  // lies within 100 metres of that point. Unlike a name search, finding nothing still answers "1".
  EXPECT_EQ(unswapped["status_code"], "1");
  EXPECT_EQ(unswapped["data"].Size(), 0U);
}

TEST_F(PlaceTest, CheckAroundRadiusIsExact) {
  PlaceInfo pyramid = Place("Great Pyramid of Giza");
  PlaceInfo sphinx = Place("Great Sphinx of Giza");
  double distance = 0;
  {
    // The distance comes from the database function rather than a fixed figure, so the limits
    // below follow the stored coordinates. The enclosing block ends the statement before any
    // request is sent.
    Statement st = Db().Prepare("SELECT wm_distance(?1, ?2, ?3, ?4)");
    st.Bind(1, pyramid.lat).Bind(2, pyramid.lng).Bind(3, sphinx.lat).Bind(4, sphinx.lng);
    ASSERT_TRUE(st.Step());
    distance = st.Real(0);
  }
  // std::to_string writes six decimals where Text writes five. Rounding to five could move the
  // point by half a metre or more, too much against a margin of one metre.
  auto count = [&](double radius) {
    JsonDocument answer = Post("getplacebyname.php", {{"user_id", ""},
                                                      {"sortby", "collectable"},
                                                      {"lattitude", std::to_string(pyramid.lng)},
                                                      {"longitude", std::to_string(pyramid.lat)},
                                                      {"radius", std::to_string(radius)},
                                                      {"collectable_Type", "QR"}});
    return answer["data"].Size();
  };
  // The pyramid itself is at distance zero and is always counted; the Sphinx must join it only
  // once the radius passes the distance between them.
  EXPECT_EQ(count(distance - 1.0), 1u);
  EXPECT_EQ(count(distance + 1.0), 2u);
}

TEST_F(PlaceTest, GeocoderPlaceGetsTheSameIdWhenAskedTwice) {
  std::string user = Register("geo@example.com");
  auto add = [&](const std::string& name, const std::string& lat, const std::string& lng) {
    return Post("google_place.php", {{"user_id", user}, {"place_name", name}, {"lat", lat}, {"lng", lng}});
  };
  JsonDocument first = add("Cafe Riche", "30.0483", "31.2400");
  ASSERT_EQ(first["status_code"], "1") << first.Dump();
  // "31.24" and "31.2400" are the same number written differently, so the id must not depend on
  // the spelling of the coordinate.
  JsonDocument again = add("Cafe Riche", "30.0483", "31.24");
  // The same name 0.0117 degrees further north, roughly 1.3 km, has to count as another place.
  JsonDocument other = add("Cafe Riche", "30.0600", "31.2400");
  EXPECT_EQ(first["data"]["place_id"], again["data"]["place_id"]);
  EXPECT_NE(first["data"]["place_id"], other["data"]["place_id"]);
  EXPECT_EQ(first["data"]["user_id"], user);
  EXPECT_NE(first["data"]["dark_image"], "");
  const std::string url = StringOf(first["data"]["dark_image"]);
  // The address is absolute while the client already has its host, so only the path from "/media/"
  // on is requested. If that part were missing, substr would throw and the test would fail.
  auto picture = client_->Get(url.substr(url.find("/media/")).c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  // Registered places are not category places: the name search does not list them.
  EXPECT_EQ(Post("getplacebyname.php", {{"user_id", user}, {"sortby", "category"}, {"name", "Riche"}})["status_code"],
            "0");
  // Latitude ends at 90, so 91 is refused; the longitude 31 is valid and cannot be the cause.
  EXPECT_EQ(add("Cafe Riche", "91", "31")["status_code"], "0");
}

}  // namespace
}  // namespace server::testing
