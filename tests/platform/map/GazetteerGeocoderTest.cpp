// The embedded geocoder against the real index the build makes from the pinned package.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GazetteerKey.h"

namespace {

using platform::map::GazetteerGeocoder;
using platform::map::GeocodeFeature;
using platform::map::GeocodeQuery;
using platform::map::LatLon;

std::vector<GeocodeFeature> Find(GeocodeQuery query) {
  auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query);
  EXPECT_TRUE(answer) << answer.error();
  return answer ? *answer : std::vector<GeocodeFeature>{};
}

GeocodeQuery Query(std::string text, std::string country = "", int limit = 10) {
  GeocodeQuery query;
  query.text = std::move(text);
  query.country = std::move(country);
  query.limit = limit;
  return query;
}

// Case and diacritics fold away, every word is a word prefix, in any order.
TEST(GazetteerGeocoder, FindsByFoldedWordPrefixes) {
  struct Case {
    const char* text;
    const char* country;
    const char* best;
  };
  const Case cases[] = {
      {"sidi salim", "eg", "Sīdī Sālim"},
      {"SIDI SAL", "EG", "Sīdī Sālim"},
      {"salim sidi", "EG", "Sīdī Sālim"},
      {"sīdī sālim", "EG", "Sīdī Sālim"},
      {"aswan", "", "Aswān"},
      {"Aswān", "", "Aswān"},
      {"asw", "EG", "Aswān"},
      {"sant julia de loria", "", "Sant Julià de Lòria"},
      {"  sant   julia,de;loria ", "AD", "Sant Julià de Lòria"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = Find(Query(c.text, c.country));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().placeName, c.best);
  }
  // A word that starts no word of the name rules the place out.
  EXPECT_TRUE(Find(Query("sidi zzzq")).empty());
  EXPECT_TRUE(Find(Query("idi salim", "EG")).empty());  // inside a word is not a word prefix
}

TEST(GazetteerGeocoder, AFeatureCarriesItsRegionCountryAndCentre) {
  const auto found = Find(Query("aswan", "eg", 1));
  ASSERT_EQ(found.size(), 1U);
  const GeocodeFeature& aswan = found.front();
  EXPECT_EQ(aswan.placeName, "Aswān");
  EXPECT_EQ(aswan.address, "Aswan, Egypt");
  EXPECT_EQ(aswan.countryCode, "EG");
  EXPECT_NEAR(aswan.center.latitude, 24.09, 0.01);
  EXPECT_NEAR(aswan.center.longitude, 32.90, 0.01);
  EXPECT_FALSE(aswan.id.empty());
  // The id names the place: the same place answers with the same id.
  EXPECT_EQ(Find(Query("Aswān", "EG", 1)).front().id, aswan.id);
}

// Places of one name: the nearest to the proximity point comes first.
TEST(GazetteerGeocoder, ProximityDecidesBetweenPlacesOfOneName) {
  struct Case {
    const char* text;
    LatLon near;
    const char* country;
    const char* address;
  };
  const Case cases[] = {
      {"alexandria", {31.2, 29.9}, "EG", "Alexandria, Egypt"},
      {"alexandria", {38.8, -77.0}, "US", "Virginia, United States"},
      {"alexandria", {-33.9, 151.2}, "AU", "New South Wales, Australia"},
      {"tripoli", {33.9, 35.5}, "LB", "North Lebanon, Lebanon"},
      {"tripoli", {32.4, 15.1}, "LY", "Tripoli, Libya"},
      // Across the antimeridian the nearer way round counts.
      {"suva", {-17.0, -179.9}, "FJ", "Central, Fiji"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " near " + c.country);
    GeocodeQuery query = Query(c.text, "", 5);
    query.proximity = c.near;
    const auto found = Find(query);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().countryCode, c.country);
    EXPECT_EQ(found.front().address, c.address);
  }
}

TEST(GazetteerGeocoder, TheCountryFilterTakesEitherCase) {
  for (const char* country : {"eg", "EG", "Eg"}) {
    SCOPED_TRACE(country);
    const auto found = Find(Query("al", country, 300));
    ASSERT_FALSE(found.empty());
    for (const auto& f : found) EXPECT_EQ(f.countryCode, "EG") << f.placeName;
  }
  EXPECT_EQ(Find(Query("paris", "fr", 1)).front().address, "Île-de-France, France");
  EXPECT_TRUE(Find(Query("paris", "zz")).empty());
  // Without a filter, the whole world.
  bool outsideEgypt = false;
  for (const auto& f : Find(Query("alexandria", "", 20))) outsideEgypt |= f.countryCode != "EG";
  EXPECT_TRUE(outsideEgypt);
}

TEST(GazetteerGeocoder, TheLimitBoundsTheAnswer) {
  EXPECT_EQ(Find(Query("al", "", 7)).size(), 7U);
  EXPECT_TRUE(Find(Query("al", "", 0)).empty());
  EXPECT_EQ(Find(Query("al", "", 1)).size(), 1U);
}

// The text is data: operators, quotes, SQL and very long input are searched as words or find
// nothing; none of them is an error, and the index answers as before afterwards.
TEST(GazetteerGeocoder, HostileTextIsSearchedAsText) {
  struct Case {
    std::string text;
    bool findsNothing;
  };
  const Case cases[] = {
      {"", true},
      {"   \t\n", true},
      {"\"", true},
      {"\"\"", true},
      {"'", true},
      {"*", true},
      {"**", true},
      {"^", true},
      {"NEAR(", false},  // the word "near": Near North Side
      {"NEAR(cairo giza)", true},
      {"NEAR(cairo giza, 5)", true},
      {"cairo OR paris", true},  // an operator would find both cities
      {"cairo AND", true},
      {"NOT cairo", true},
      {"name:cairo", true},
      {"{name}: cairo", true},
      {"- cairo", false},
      {"cairo\"; DROP TABLE place; --", true},
      {"' OR 1=1 --", false},  // the words "or" and "1"
      {"%", true},
      {"_", true},
      {"\\", true},
      {"\xff\xfe\xfd", true},
      {std::string(5000, 'a'), true},
      {std::string(5000, '"'), true},
      {std::string(5000, '*'), true},
      {[] {
         std::string words;
         while (words.size() < 5000) words += "cairo ";
         return words;
       }(),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, Query(c.text));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->empty(), c.findsNothing);
  }
  ASSERT_FALSE(Find(Query("cairo")).empty());
  EXPECT_EQ(Find(Query("cairo", "eg", 1)).front().placeName, "Cairo");
}

// The ids of the answer as one plain query over every match ranks them: FTS5's bm25, names
// spelled out in full, distance, id. The geocoder reads far fewer matches than this.
std::vector<std::string> FullRanking(const GeocodeQuery& query) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, R"sql(
      SELECT p.id FROM place_name JOIN place AS p ON p.key = place_name.rowid
      WHERE place_name MATCH ?1 AND (?3 = '' OR p.country = upper(?3))
      ORDER BY bm25(place_name),
               place_name.rowid IN (SELECT rowid FROM place_name WHERE place_name MATCH ?2) DESC,
               CASE WHEN ?4 IS NULL THEN 0.0
                    ELSE (p.lat - ?4) * (p.lat - ?4) +
                         min(abs(p.lon - ?5), 360.0 - abs(p.lon - ?5)) *
                         min(abs(p.lon - ?5), 360.0 - abs(p.lon - ?5)) * ?6 END,
               p.id
      LIMIT ?7)sql",
                               -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  const std::string match = GazetteerGeocoder::MatchExpression(query.text);
  const std::string whole = GazetteerGeocoder::MatchExpression(query.text, false);
  sqlite3_bind_text(stmt, 1, match.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, whole.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, query.country.c_str(), -1, SQLITE_TRANSIENT);
  if (query.proximity) {
    const double cosLat = std::cos(query.proximity->latitude * std::numbers::pi / 180.0);
    sqlite3_bind_double(stmt, 4, query.proximity->latitude);
    sqlite3_bind_double(stmt, 5, query.proximity->longitude);
    sqlite3_bind_double(stmt, 6, cosLat * cosLat);
  }
  sqlite3_bind_int(stmt, 7, query.limit);
  std::vector<std::string> ids;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ids;
}

// Short prefixes (thousands of matches), names whose words start alike, several words, each
// with and without a point (one beside the antimeridian), a country and limits from one to
// past the shortest names' count: the answer is the full ranking's, place for place.
TEST(GazetteerGeocoder, TheAnswerIsTheFullRankingsHead) {
  const std::vector<std::string> texts = {"a",    "al",    "s",    "sa",    "san",  "ka", "el",
                                          "new",  "al a",  "sa s", "santa", "b",    "mo", "alexandria",
                                          "sidi", "ab ab", "port", "st",    "lake", "z"};
  const std::vector<std::optional<LatLon>> points = {std::nullopt, LatLon{30.04, 31.24}, LatLon{40.7, -74.0},
                                                     LatLon{-17.0, 179.9}};
  for (const std::string& text : texts) {
    for (const auto& point : points) {
      for (const char* country : {"", "eg", "US"}) {
        for (const int limit : {1, 10, 60}) {
          GeocodeQuery query = Query(text, country, limit);
          query.proximity = point;
          SCOPED_TRACE(text + " " + country + " " + std::to_string(limit) + (point ? " near" : ""));
          std::vector<std::string> ids;
          for (const auto& f : Find(query)) ids.push_back(f.id);
          ASSERT_EQ(ids, FullRanking(query));
        }
      }
    }
  }
}

// The search bounds distances from a key's cell and takes ids and countries from the key: for
// every place of the built index the key must tell the truth.
TEST(GazetteerGeocoder, EveryPlacesKeyHoldsItsIdCountryAndCell) {
  using platform::map::GazetteerKey;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT p.key, p.id, p.lat, p.lon, c.number FROM place AS p "
                               "LEFT JOIN country_code AS c ON c.code = p.country",
                               -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  int wrong = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW && wrong < 5) {
    const GazetteerKey key = GazetteerKey::Of(sqlite3_column_int64(stmt, 0));
    const double lat = sqlite3_column_double(stmt, 2);
    const double lon = sqlite3_column_double(stmt, 3);
    const bool ok = sqlite3_column_type(stmt, 4) != SQLITE_NULL && key.id == sqlite3_column_int64(stmt, 1) &&
                    key.country == sqlite3_column_int(stmt, 4) &&
                    std::abs(lat - key.CellLatitude()) <= GazetteerKey::kLatCell / 2 + 1e-9 &&
                    std::abs(lon - key.CellLongitude()) <= GazetteerKey::kLonCell / 2 + 1e-9;
    if (!ok) {
      ++wrong;
      ADD_FAILURE() << "place " << sqlite3_column_int64(stmt, 1) << " at " << lat << "," << lon;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST(GazetteerGeocoder, AMissingIndexIsTheGeocodersOwnFailure) {
  const auto answer = GazetteerGeocoder::SearchNow("/nonexistent/gazetteer.sqlite", Query("cairo"));
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().find("/nonexistent/gazetteer.sqlite"), std::string::npos) << answer.error();
}

// Through the handle a routine polls: the answer comes from the pool, the same as at once.
TEST(GazetteerGeocoder, SearchAnswersThroughATask) {
  GazetteerGeocoder geocoder(WM_GAZETTEER_INDEX);
  GeocodeQuery query = Query("alexandria", "", 3);
  query.proximity = LatLon{31.2, 29.9};
  platform::map::GeocodeSearch search = geocoder.Search(query);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!search.IsDone() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(search.IsDone());
  const auto answer = search.Take();
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->size(), 3U);
  EXPECT_EQ(answer->front().countryCode, "EG");
  EXPECT_EQ(answer->front().id, Find(query).front().id);

  // A missing index fails inside the task, never on the caller's thread.
  GazetteerGeocoder missing("/nonexistent/gazetteer.sqlite");
  platform::map::GeocodeSearch failing = missing.Search(Query("cairo"));
  const auto failEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!failing.IsDone() && std::chrono::steady_clock::now() < failEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(failing.IsDone());
  EXPECT_FALSE(failing.Take());
}

}  // namespace
