// The embedded geocoder against the real index the build makes from the pinned package.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GazetteerKey.h"
#include "platform/map/GazetteerText.h"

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

// Case, diacritics and Arabic letter forms fold away, every word is a word prefix, in any
// order, and every name a place has in the Latin or the Arabic script finds it.
TEST(GazetteerGeocoder, FindsByFoldedWordPrefixesOfAnyOfAPlacesNames) {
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
      {"aswan", "", "Aswan"},
      {"Aswān", "", "Aswan"},
      {"asw", "EG", "Aswan"},
      {"sant julia de loria", "", "Sant Julià de Lòria"},
      {"  sant   julia,de;loria ", "AD", "Sant Julià de Lòria"},
      // Other names, in their own script, with Arabic letter forms folded: hamza seats,
      // taa marbuta, alef maqsura, tatweel and vowel marks.
      {"kairo", "", "Cairo"},
      {"القاهرة", "", "Cairo"},
      {"القَاهِرَة", "", "Cairo"},
      {"القـاهرة", "", "Cairo"},
      {"القاهره", "", "Cairo"},
      {"الإسكندرية", "", "Alexandria"},
      {"الاسكندريه", "eg", "Alexandria"},
      {"أسوان", "", "Aswan"},
      {"اسوان", "", "Aswan"},
      {"الجيزة", "", "Giza"},
      {"Iskandariyah", "eg", "Alexandria"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = Find(Query(c.text, c.country));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().placeName, c.best);
  }
  // A word that starts no word of any name rules the place out.
  EXPECT_TRUE(Find(Query("sidi zzzq")).empty());
  EXPECT_TRUE(Find(Query("idi salim", "EG")).empty());  // inside a word is not a word prefix
}

// One place by its Latin and its Arabic name: the same feature, id and all.
TEST(GazetteerGeocoder, TheArabicAndLatinNamesOfAPlaceFindTheSamePlace) {
  struct Case {
    const char* latin;
    const char* arabic;
  };
  const Case cases[] = {{"Cairo", "القاهرة"},
                        {"Alexandria", "الإسكندرية"},
                        {"Aswan", "أسوان"},
                        {"Giza", "الجيزة"},
                        {"Luxor", "الأقصر"},
                        {"Port Said", "بورسعيد"},
                        {"Tanta", "طنطا"},
                        {"Suez", "السويس"},
                        // from the project's own list of the names the data lacks
                        {"Armant", "أرمنت"},
                        {"Madinat an Nasr", "مدينة نصر"},
                        {"Ras Gharib", "رأس غارب"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latin);
    const auto latin = Find(Query(c.latin, "eg", 1));
    const auto arabic = Find(Query(c.arabic, "eg", 1));
    ASSERT_EQ(latin.size(), 1U);
    ASSERT_EQ(arabic.size(), 1U);
    EXPECT_EQ(arabic.front().id, latin.front().id) << arabic.front().placeName << " / " << latin.front().placeName;
  }
}

// The order of an answer, one rule a row: match quality first (the whole name, whole words,
// word starts, one edit, two edits), then importance, then distance, then population.
TEST(GazetteerGeocoder, RanksByMatchQualityThenImportanceThenDistance) {
  struct Case {
    const char* what;
    const char* text;
    const char* country;
    std::optional<LatLon> near;
    std::vector<std::string> first;  // "name/country code" of the answer's first places
  };
  const Case cases[] = {
      {"importance breaks ties without a position: Egypt's five million first",
       "Alexandria",
       "",
       {},
       {"Alexandria/EG", "Alexandria/US"}},
      {"a capital before a bigger city", "Tripoli", "", {}, {"Tripoli/LY", "Tripoli/LB"}},
      {"importance before distance", "Alexandria", "", LatLon{38.8, -77.0}, {"Alexandria/EG", "Alexandria/US"}},
      {"population within a class without a position (Louisiana 47k, Minnesota 13k)",
       "Alexandria",
       "us",
       {},
       {"Alexandria/US", "Alexandria/US"}},
      {"the whole name before a longer one of a bigger place",
       "Cairo",
       "eg",
       LatLon{30.0, 31.5},
       {"Cairo/EG", "New Cairo/EG"}},
      {"an exact name before a mistyping of a capital's", "Dakor", "", {}, {"Dākor/IN"}},
      {"an exact name before a prefix of it in a bigger place", "Paris", "", {}, {"Paris/FR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeocodeQuery query = Query(c.text, c.country, 10);
    query.proximity = c.near;
    const auto found = Find(query);
    ASSERT_GE(found.size(), c.first.size());
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(found[i].placeName + "/" + found[i].countryCode, c.first[i]) << i;
  }
  // A position breaks ties within a country: of the two US Alexandrias of one class, the one
  // in Louisiana is bigger, the one in Minnesota nearer to a point there.
  const auto region = [](const std::vector<GeocodeFeature>& found, const std::string& state) {
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i].address.rfind(state, 0) == 0) return i;
    return found.size();
  };
  const auto plain = Find(Query("Alexandria", "us", 10));
  EXPECT_LT(region(plain, "Louisiana"), region(plain, "Minnesota"));
  GeocodeQuery nearMinnesota = Query("Alexandria", "us", 10);
  nearMinnesota.proximity = LatLon{45.9, -95.4};
  const auto near = Find(nearMinnesota);
  EXPECT_LT(region(near, "Minnesota"), region(near, "Louisiana"));
  EXPECT_EQ(region(near, "Virginia"), 0U) << "the bigger class still comes first";
}

// A word of five letters or more still finds its place with one or two letters wrong, below
// every place that matches as typed; shorter words are taken as typed.
TEST(GazetteerGeocoder, FindsMistypedWordsBelowWhatMatchesAsTyped) {
  struct Case {
    const char* text;
    const char* country;
    const char* best;  // "" for nothing at all
  };
  const Case cases[] = {
      {"Alexandira", "", "Alexandria"},            // two neighbours swapped
      {"Alexadria", "", "Alexandria"},             // a letter left out
      {"Alexanddria", "", "Alexandria"},           // a letter too many
      {"Alexendria", "", "Alexandria"},            // a letter wrong
      {"Alexzandira", "", "Alexandria"},           // two edits
      {"cario", "eg", "Cairo"},                    // a swap in a word of five letters
      {"Ismailiya", "", "Ismailia"},               //
      {"sharm el shiekh", "", "Sharm el-Sheikh"},  // one mistyped word among others
      {"الاسكندرييه", "eg", "Alexandria"},         // an Arabic letter too many
      {"Gizq", "eg", ""},                          // four letters: no edits
      {"Cairoo xyzzy", "", ""},                    // every word must match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = Find(Query(c.text, c.country));
    if (*c.best == '\0') {
      EXPECT_TRUE(found.empty()) << found.front().placeName;
      continue;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().placeName, c.best);
  }
  // As typed first: the exact Dākor of a few thousand before the capital Dakar one letter off.
  const auto dakor = Find(Query("Dakor", "", 10));
  std::size_t exact = dakor.size(), typo = dakor.size();
  for (std::size_t i = 0; i < dakor.size(); ++i) {
    if (dakor[i].placeName == "Dākor" && exact == dakor.size()) exact = i;
    if (dakor[i].placeName == "Dakar" && typo == dakor.size()) typo = i;
  }
  EXPECT_EQ(exact, 0U);
  EXPECT_LT(typo, dakor.size()) << "the mistyped capital is still listed";
}

TEST(GazetteerGeocoder, AFeatureCarriesItsRegionCountryAndCentre) {
  const auto found = Find(Query("aswan", "eg", 1));
  ASSERT_EQ(found.size(), 1U);
  const GeocodeFeature& aswan = found.front();
  EXPECT_EQ(aswan.placeName, "Aswan");
  EXPECT_EQ(aswan.address, "Aswan, Egypt");
  EXPECT_EQ(aswan.countryCode, "EG");
  EXPECT_NEAR(aswan.center.latitude, 24.09, 0.01);
  EXPECT_NEAR(aswan.center.longitude, 32.90, 0.01);
  EXPECT_FALSE(aswan.id.empty());
  // The id names the place: the same place answers with the same id.
  EXPECT_EQ(Find(Query("Aswān", "EG", 1)).front().id, aswan.id);
}

// Places of one name and one importance class: the nearest to the proximity point first.
TEST(GazetteerGeocoder, ProximityDecidesBetweenPlacesOfOneNameAndClass) {
  struct Case {
    const char* text;
    LatLon near;
    const char* address;
    std::size_t at;  // behind the places of a more important class
  };
  const Case cases[] = {
      {"alexandria", {45.9, -95.4}, "Minnesota, United States", 1},
      {"alexandria", {31.3, -92.4}, "Louisiana, United States", 1},
      {"springfield", {39.8, -89.6}, "Illinois, United States", 0},
      {"springfield", {37.2, -93.3}, "Missouri, United States", 0},
      {"springfield", {42.1, -72.6}, "Massachusetts, United States", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " near " + c.address);
    GeocodeQuery query = Query(c.text, "us", 5);
    query.proximity = c.near;
    const auto found = Find(query);
    ASSERT_GT(found.size(), c.at);
    EXPECT_EQ(found[c.at].address, c.address);
  }
  // Across the antimeridian the nearer way round counts.
  GeocodeQuery suva = Query("suva", "", 1);
  suva.proximity = LatLon{-17.0, -179.9};
  ASSERT_EQ(Find(suva).size(), 1U);
  EXPECT_EQ(Find(suva).front().address, "Central, Fiji");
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

// The ids of the answer as one plain query over every match of the name index ranks them: the
// best of a place's matches (whole name, whole words, word starts), importance from the
// place's own population and feature code, distance, rank. The geocoder reads far fewer
// matches than this; mistyped words are left out here.
std::vector<std::string> FullRanking(const GeocodeQuery& query) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> words;
  {
    const platform::map::GazetteerFolder fold(db);
    words = fold.Words(query.text);
  }
  std::vector<std::string> ids;
  if (words.empty()) {
    sqlite3_close(db);
    return ids;
  }
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, R"sql(
      WITH m(key, tier) AS (
        SELECT rowid, 0 FROM name_word WHERE name_word MATCH ?1
        UNION ALL SELECT rowid, 1 FROM name_word WHERE name_word MATCH ?2
        UNION ALL SELECT rowid, 2 FROM name_word WHERE name_word MATCH ?3),
      best(rank, tier) AS (SELECT (key >> 7) & 262143, min(tier) FROM m GROUP BY 1)
      SELECT p.id FROM best JOIN place AS p ON p.key = best.rank
      WHERE ?4 = '' OR p.country = upper(?4)
      ORDER BY best.tier,
               CASE WHEN p.feature IN ('PPLC', 'PPLG') THEN 0 WHEN p.population >= 1000000 THEN 1
                    WHEN p.population >= 100000 THEN 2 WHEN p.population >= 10000 THEN 3
                    WHEN p.population >= 1000 THEN 4 ELSE 5 END,
               CASE WHEN ?5 IS NULL THEN 0.0
                    ELSE (p.lat - ?5) * (p.lat - ?5) +
                         min(abs(p.lon - ?6), 360.0 - abs(p.lon - ?6)) *
                         min(abs(p.lon - ?6), 360.0 - abs(p.lon - ?6)) * ?7 END,
               p.key
      LIMIT ?8)sql",
                               -1, &stmt, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  const std::string exact =
      "\"" + platform::map::GazetteerNameMark(words) + "\" " + GazetteerGeocoder::MatchExpression(words, false);
  const std::string whole = GazetteerGeocoder::MatchExpression(words, false);
  const std::string prefix = GazetteerGeocoder::MatchExpression(words, true);
  sqlite3_bind_text(stmt, 1, exact.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, whole.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, prefix.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 4, query.country.c_str(), -1, SQLITE_TRANSIENT);
  if (query.proximity) {
    const double cosLat = std::cos(query.proximity->latitude * std::numbers::pi / 180.0);
    sqlite3_bind_double(stmt, 5, query.proximity->latitude);
    sqlite3_bind_double(stmt, 6, query.proximity->longitude);
    sqlite3_bind_double(stmt, 7, cosLat * cosLat);
  }
  sqlite3_bind_int(stmt, 8, query.limit);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
    ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ids;
}

// Short prefixes (thousands of matches), several words, names in Arabic, each with and
// without a point (one beside the antimeridian), a country and limits from one to past the
// shortest names' count: the answer starts with the full ranking, place for place, and only
// where that runs short do mistyped words fill it up.
TEST(GazetteerGeocoder, TheAnswerIsTheFullRankingsHead) {
  const std::vector<std::string> texts = {
      "a",    "al",    "s",    "sa", "san",  "ka",    "el", "new",     "al a", "sa s",  "santa", "mo",    "alexandria",
      "sidi", "ab ab", "port", "st", "lake", "cairo", "ال", "القاهرة", "كفر",  "paris", "kafr",  "spring"};
  const std::vector<std::optional<LatLon>> points = {std::nullopt, LatLon{30.04, 31.24}, LatLon{40.7, -74.0},
                                                     LatLon{-17.0, 179.9}};
  for (const std::string& text : texts) {
    for (const auto& point : points) {
      for (const char* country : {"", "eg", "US"}) {
        // The full ranking's head of 60 holds the heads of every smaller limit.
        GeocodeQuery widest = Query(text, country, 60);
        widest.proximity = point;
        const std::vector<std::string> ranked = FullRanking(widest);
        for (const int limit : {1, 10, 60}) {
          GeocodeQuery query = widest;
          query.limit = limit;
          SCOPED_TRACE(text + " " + country + " " + std::to_string(limit) + (point ? " near" : ""));
          std::vector<std::string> ids;
          for (const auto& f : Find(query)) ids.push_back(f.id);
          const std::vector<std::string> full(ranked.begin(),
                                              ranked.begin() + std::min<std::ptrdiff_t>(limit, std::ssize(ranked)));
          ASSERT_GE(ids.size(), full.size());
          ids.resize(full.size());
          ASSERT_EQ(ids, full);
        }
      }
    }
  }
}

// The search takes importance, country and position from a name's key and the place's row
// from its rank: for every name of the built index the key must tell the truth.
TEST(GazetteerGeocoder, EveryNamesKeyHoldsItsPlacesClassCountryAndCell) {
  using platform::map::GazetteerKey;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(WM_GAZETTEER_INDEX, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db,
                         "SELECT n.rowid, p.id, p.lat, p.lon, c.number, p.feature, p.population FROM name_word AS n "
                         "LEFT JOIN place AS p ON p.key = (n.rowid >> 7) & 262143 "
                         "LEFT JOIN country_code AS c ON c.code = p.country WHERE name_word MATCH ?1",
                         -1, &stmt, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(db);
  // Every name holds the mark of its words.
  const std::string all = std::string("\"") + platform::map::kGazetteerMark + "\"*";
  sqlite3_bind_text(stmt, 1, all.c_str(), -1, SQLITE_TRANSIENT);
  int wrong = 0;
  int names = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW && wrong < 5) {
    ++names;
    const GazetteerKey key = GazetteerKey::Of(sqlite3_column_int64(stmt, 0));
    const double lat = sqlite3_column_double(stmt, 2);
    const double lon = sqlite3_column_double(stmt, 3);
    const auto* feature = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 5));
    const bool ok = sqlite3_column_type(stmt, 1) != SQLITE_NULL && sqlite3_column_type(stmt, 4) != SQLITE_NULL &&
                    key.country == sqlite3_column_int(stmt, 4) &&
                    key.importance == GazetteerKey::Importance(feature ? feature : "", sqlite3_column_int64(stmt, 6)) &&
                    std::abs(lat - key.CellLatitude()) <= GazetteerKey::kLatCell / 2 + 1e-9 &&
                    std::abs(lon - key.CellLongitude()) <= GazetteerKey::kLonCell / 2 + 1e-9;
    if (!ok) {
      ++wrong;
      ADD_FAILURE() << "name " << sqlite3_column_int64(stmt, 0) << " of place " << sqlite3_column_int64(stmt, 1);
    }
  }
  EXPECT_GT(names, 500000) << "every place with its other names";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// The folding the index and the query share, through a connection's own tokenizer.
TEST(GazetteerText, FoldsCaseDiacriticsAndArabicLetterFormsAlike) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  {
    const platform::map::GazetteerFolder fold(db);
    ASSERT_TRUE(fold.Ok());
    struct Case {
      const char* text;
      std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Aswān", {"aswan"}},
        {"  ŢANŢĀ, Al-Qāhira ", {"tanta", "al", "qahira"}},
        {"أسوان", {"اسوان"}},
        {"إسنا آمون ٱلقرية", {"اسنا", "امون", "القريه"}},  // hamza seats, alef wasla, taa marbuta
        {"بنى سويف", {"بني", "سويف"}},                     // alef maqsura
        {"مُؤْتَة", {"موته"}},                                // vowel marks, waw with hamza
        {"القـــاهرة", {"القاهره"}},                       // tatweel
        {"بئر", {"بير"}},                                  // yaa with hamza
        {"a\xEE\x80\x80"
         "b",
         {"ab"}},  // the index's end mark never comes through
        {"", {}},
        {"\"*^", {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(fold.Words(c.text), c.words);
    }
  }
  sqlite3_close(db);
}

TEST(GazetteerText, EditDistanceCountsEachKindOfEditOnceAndStopsAtItsBound) {
  using platform::map::EditDistance;
  struct Case {
    const char* a;
    const char* b;
    int bound;
    int distance;
  };
  const Case cases[] = {
      {"cairo", "cairo", 2, 0},
      {"cairo", "cario", 2, 1},             // swap of neighbours
      {"alexandria", "alexadria", 2, 1},    // deletion
      {"alexandria", "alexanddria", 2, 1},  // insertion
      {"alexandria", "alexendria", 2, 1},   // substitution
      {"alexandria", "alexzandira", 2, 2},  // two
      {"kitten", "sitting", 2, 3},
      {"kitten", "sitting", 3, 3},  // beyond the bound: bound + 1
      {"aswan", "aswān", 2, 1},     // a letter, not a byte
      {"اسوان", "اسوات", 2, 1},
      {"", "abc", 2, 3},
      {"ab", "ba", 1, 1},
      {"abc", "ca", 3, 3},  // no edit of a swapped pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EditDistance(c.a, c.b, c.bound), c.distance);
    EXPECT_EQ(EditDistance(c.b, c.a, c.bound), c.distance);
  }
  EXPECT_EQ(platform::map::Trigrams("cairo"), (std::vector<std::string>{"^ca", "cai", "air", "iro", "ro$"}));
}

// One index, many threads: each search takes a connection of its own and answers as alone.
TEST(GazetteerGeocoder, SearchesAtTheSameTimeAnswerAsOneAtATime) {
  std::vector<GeocodeQuery> queries = {Query("al", "eg", 20), Query("Alexandira"), Query("القاهرة"),
                                       Query("san", "", 30), Query("kairo", "eg", 5)};
  queries[3].proximity = LatLon{40.7, -74.0};
  std::vector<std::vector<std::string>> expected;
  for (const auto& q : queries) {
    std::vector<std::string> ids;
    for (const auto& f : Find(q)) ids.push_back(f.id);
    expected.push_back(ids);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const std::size_t k = static_cast<std::size_t>(t + i) % queries.size();
        auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, queries[k]);
        std::vector<std::string> ids;
        if (answer)
          for (const auto& f : *answer) ids.push_back(f.id);
        if (!answer || ids != expected[k]) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A process opens an index once and keeps it: after the first search the file may even go
// away, and the searches that follow still answer from the connection kept open.
TEST(GazetteerGeocoder, AProcessOpensTheIndexOnceAndKeepsIt) {
  namespace fs = std::filesystem;
  const fs::path copy = fs::temp_directory_path() / ("wm-gazetteer-kept-" + std::to_string(::getpid()) + ".sqlite");
  fs::copy_file(WM_GAZETTEER_INDEX, copy, fs::copy_options::overwrite_existing);
  const auto first = GazetteerGeocoder::SearchNow(copy.string(), Query("aswan", "eg", 1));
  ASSERT_TRUE(first) << first.error();
  fs::remove(copy);
  const auto again = GazetteerGeocoder::SearchNow(copy.string(), Query("القاهرة", "eg", 1));
  ASSERT_TRUE(again) << again.error();
  ASSERT_EQ(again->size(), 1U);
  EXPECT_EQ(again->front().placeName, "Cairo");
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
