#include "platform/map/GazetteerGeocoder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <stop_token>
#include <utility>
#include <vector>

#include "platform/map/GazetteerKey.h"

namespace platform::map {
namespace {

// No place name has more words, or longer ones; a text beyond them matches nothing, and the
// bound keeps a pasted page from turning into a huge FTS expression.
constexpr std::size_t kMaxWords = 16;
constexpr std::size_t kMaxWordBytes = 100;
constexpr int kMaxLimit = 1000;

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

// The order of an answer: best text match first (bm25: the fewer other words the name has,
// the better), then names whose words the query spells out in full, then the nearest to the
// proximity point (squared equirectangular degrees, enough to order by), then the id.
//
// The matches are read as bare row keys (GazetteerKey), in key order. A plain name has every
// query word once, so its bm25 depends on its word count alone: one value per word count, the
// smaller count the better, computed once per count. Reading stops after the word count that
// completes the limit: every later match ranks strictly below a limit's worth of places. The
// other names come first and are scored one by one. bm25 is FTS5's own formula, computed by
// place_rank below with the word count taken from the key rather than looked up per row. The distance is bounded from
// the key's cell; only the places that might still make the answer have their rows read, and the answer is ranked on
// their exact positions. So a two-letter prefix with thousands of matches costs a walk over their keys, and the order
// is exactly the full ranking's.
constexpr const char* kMatchSql = R"sql(
SELECT rowid, CASE WHEN rowid < ?2 OR first_of_word_count(rowid) THEN place_rank(place_name) END
FROM place_name WHERE place_name MATCH ?1 ORDER BY rowid
)sql";
constexpr const char* kWholeSql =
    "SELECT rowid FROM place_name WHERE place_name MATCH ?1 AND rowid <= ?2 ORDER BY rowid";
constexpr const char* kCountrySql = "SELECT number FROM country_code WHERE code = ?1";
constexpr const char* kPlaceSql =
    "SELECT p.id, p.name, a.region, a.country_name, p.country, p.lat, p.lon FROM place AS p"
    " JOIN area AS a ON a.id = p.area WHERE p.key = ?1";

// first_of_word_count(key): whether the key starts a new word count in the walk over the
// matches, so that the walk asks for one score per word count.
void FirstOfWordCount(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  auto* last = static_cast<std::int64_t*>(sqlite3_user_data(context));
  const std::int64_t group = sqlite3_value_int64(argv[0]) >> GazetteerKey::kWordShift;
  sqlite3_result_int(context, group != *last ? 1 : 0);
  *last = group;
}

// What place_rank computes once per query, as FTS5's bm25 does.
struct RankData {
  std::vector<double> idf;
  std::vector<double> frequency;
  double averageWords = 0;
};

int CountRow(const Fts5ExtensionApi* /*api*/, Fts5Context* /*fts*/, void* count) {
  ++*static_cast<std::int64_t*>(count);
  return SQLITE_OK;
}

// place_rank(place_name): FTS5's bm25 (k1 1.2, b 0.75, every phrase weighing 1), step for
// step, so that its values are bm25's; the row's word count comes from its key when the key
// holds it, which spares the per-row size lookup that dominates bm25 over many matches.
void PlaceRank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int /*argc*/,
               sqlite3_value** /*argv*/) {
  constexpr double k1 = 1.2;
  constexpr double b = 0.75;
  auto* data = static_cast<RankData*>(api->xGetAuxdata(fts, 0));
  if (!data) {
    auto owned = std::make_unique<RankData>();
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK) rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK) return sqlite3_result_error_code(context, rc);
    owned->averageWords = static_cast<double>(tokens) / static_cast<double>(rows);
    const int phrases = api->xPhraseCount(fts);
    for (int i = 0; i < phrases; ++i) {
      std::int64_t hits = 0;
      if ((rc = api->xQueryPhrase(fts, i, &hits, CountRow)) != SQLITE_OK) return sqlite3_result_error_code(context, rc);
      double idf = std::log((static_cast<double>(rows - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
      if (idf <= 0.0) idf = 1e-6;
      owned->idf.push_back(idf);
    }
    owned->frequency.resize(owned->idf.size());
    data = owned.get();
    rc = api->xSetAuxdata(fts, owned.release(), [](void* p) { delete static_cast<RankData*>(p); });
    if (rc != SQLITE_OK) return sqlite3_result_error_code(context, rc);
  }
  std::fill(data->frequency.begin(), data->frequency.end(), 0.0);
  int instances = 0;
  int rc = api->xInstCount(fts, &instances);
  for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
    int phrase = 0;
    int column = 0;
    int offset = 0;
    rc = api->xInst(fts, i, &phrase, &column, &offset);
    if (rc == SQLITE_OK) data->frequency[static_cast<std::size_t>(phrase)] += 1.0;
  }
  int words = GazetteerKey::Of(api->xRowid(fts)).words;
  if (rc == SQLITE_OK && words == 0) rc = api->xColumnSize(fts, -1, &words);
  if (rc != SQLITE_OK) return sqlite3_result_error_code(context, rc);
  const auto d = static_cast<double>(words);
  double score = 0.0;
  for (std::size_t i = 0; i < data->idf.size(); ++i) {
    const double f = data->frequency[i];
    score += data->idf[i] * ((f * (k1 + 1.0)) / (f + k1 * (1 - b + b * d / data->averageWords)));
  }
  sqlite3_result_double(context, -1.0 * score);
}

// The FTS5 API of the connection, to register place_rank with.
fts5_api* Fts5(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return api;
}

// Floating-point slack on the cell bounds: far below any real difference of distance.
constexpr double kCellSlack = 1e-9;

using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

struct Candidate {
  std::int64_t key = 0;
  double score = 0;
  bool whole = false;
  double nearest = 0;  // bounds of the distance from the key's cell, then the distance itself
  double farthest = 0;
};

// Rank order up to the distance: (bm25, whole words first), then the given distances.
bool Before(const Candidate& a, double aDistance, const Candidate& b, double bDistance) {
  if (a.score != b.score) return a.score < b.score;
  if (a.whole != b.whole) return a.whole;
  return aDistance < bDistance;
}

std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

GazetteerGeocoder::GazetteerGeocoder(std::string indexPath) : indexPath_(std::move(indexPath)) {}

GeocodeSearch GazetteerGeocoder::Search(GeocodeQuery query) {
  return GeocodeSearch(Task<GeocodeAnswer>::Start([path = indexPath_, query = std::move(query)](std::stop_token stop) {
    if (stop.stop_requested()) return GeocodeAnswer(Failure("the search was cancelled"));
    return SearchNow(path, query);
  }));
}

std::string GazetteerGeocoder::MatchExpression(const std::string& text, bool prefix) {
  // Words as the index's tokenizer sees them, near enough: runs of letters and digits, any
  // byte of a multi-byte character counting as a letter. Each one is quoted, so nothing in
  // the text (quotes, *, NEAR, AND, column filters) is ever read as an operator.
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
  };
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || std::isalnum(byte)) {
      word.push_back(c);
    } else {
      flush();
    }
  }
  flush();
  if (words.empty() || words.size() > kMaxWords) return {};
  std::string expression;
  for (const auto& w : words) {
    if (w.size() > kMaxWordBytes) return {};
    if (!expression.empty()) expression += ' ';
    expression += '"' + w + '"';
    if (prefix) expression += '*';
  }
  return expression;
}

GeocodeAnswer GazetteerGeocoder::SearchNow(const std::string& indexPath, const GeocodeQuery& query) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(indexPath.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, DbClose> db(raw);
  if (opened != SQLITE_OK) {
    return Failure("cannot open the gazetteer " + indexPath + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory"));
  }
  std::int64_t lastWordCount = -1;
  fts5_api* fts5 = Fts5(db.get());
  if (sqlite3_create_function(db.get(), "first_of_word_count", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &lastWordCount,
                              FirstOfWordCount, nullptr, nullptr) != SQLITE_OK ||
      !fts5 || fts5->xCreateFunction(fts5, "place_rank", nullptr, PlaceRank, nullptr) != SQLITE_OK)
    return Failure("the gazetteer " + indexPath + " cannot be searched: " + sqlite3_errmsg(db.get()));
  Statement matches, wholes, countries, places;
  for (auto [stmt, sql] : {std::pair{&matches, kMatchSql}, std::pair{&wholes, kWholeSql},
                           std::pair{&countries, kCountrySql}, std::pair{&places, kPlaceSql}}) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &prepared, nullptr) != SQLITE_OK)
      return Failure("the gazetteer " + indexPath + " cannot be searched: " + sqlite3_errmsg(db.get()));
    stmt->reset(prepared);
  }
  const auto failed = [&db] {
    return Failure("the gazetteer search failed: " + std::string(sqlite3_errmsg(db.get())));
  };

  std::vector<GeocodeFeature> features;
  const std::string match = MatchExpression(query.text);
  if (match.empty() || query.limit <= 0) return features;
  const std::string whole = MatchExpression(query.text, /*prefix=*/false);
  const auto limit = static_cast<std::size_t>(std::min(query.limit, kMaxLimit));

  int country = -1;  // any
  if (!query.country.empty()) {
    std::string code = query.country;
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    sqlite3_bind_text(countries.get(), 1, code.c_str(), -1, SQLITE_TRANSIENT);
    const int found = sqlite3_step(countries.get());
    if (found == SQLITE_DONE) return features;  // no place of that country
    if (found != SQLITE_ROW) return failed();
    country = sqlite3_column_int(countries.get(), 0);
  }

  double cosLat2 = 0;
  if (query.proximity) {
    const double cosLat = std::cos(query.proximity->latitude * std::numbers::pi / 180.0);
    cosLat2 = cosLat * cosLat;
  }
  // |latitude difference| and |wrapped longitude difference|, as the distance squares them.
  const auto offsets = [&](double lat, double lon) {
    const double dLon = std::abs(lon - query.proximity->longitude);
    return std::pair{std::abs(lat - query.proximity->latitude), std::abs(std::min(dLon, 360.0 - dLon))};
  };
  const auto distance = [&](double lat, double lon) {
    if (!query.proximity) return 0.0;
    const auto [dLat, dLon] = offsets(lat, lon);
    return dLat * dLat + dLon * dLon * cosLat2;
  };

  std::vector<Candidate> candidates;
  std::size_t inGroups = 0;  // matches of the word counts read so far
  int groupWords = 0;        // the word count being read; 0 before the first
  double groupScore = 0;
  std::int64_t lastKey = std::numeric_limits<std::int64_t>::max();  // of the walk, when it stops early
  sqlite3_bind_text(matches.get(), 1, match.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(matches.get(), 2, GazetteerKey::FirstPlain(1));
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(matches.get())) == SQLITE_ROW) {
    Candidate c;
    c.key = sqlite3_column_int64(matches.get(), 0);
    const GazetteerKey key = GazetteerKey::Of(c.key);
    if (key.plain && key.words != groupWords) {
      if (inGroups >= limit) {
        lastKey = c.key;
        break;
      }
      groupWords = key.words;
      groupScore = sqlite3_column_double(matches.get(), 1);
    }
    if (country >= 0 && key.country != country) continue;
    if (!key.plain) {
      c.score = sqlite3_column_double(matches.get(), 1);
    } else {
      c.score = groupScore;
      ++inGroups;
    }
    if (query.proximity) {
      // Each offset moves by at most the place's offset from its cell's centre.
      const auto [dLat, dLon] = offsets(key.CellLatitude(), key.CellLongitude());
      const double hLat = GazetteerKey::kLatCell / 2 + kCellSlack;
      const double hLon = GazetteerKey::kLonCell / 2 + kCellSlack;
      const double nearLat = std::max(0.0, dLat - hLat);
      const double nearLon = std::max(0.0, dLon - hLon);
      c.nearest = (nearLat * nearLat + nearLon * nearLon * cosLat2) * (1 - kCellSlack);
      c.farthest = ((dLat + hLat) * (dLat + hLat) + (dLon + hLon) * (dLon + hLon) * cosLat2) * (1 + kCellSlack);
    }
    candidates.push_back(c);
  }
  if (step != SQLITE_DONE && step != SQLITE_ROW) return failed();

  // The names that the query spells out in full, among the keys walked.
  sqlite3_bind_text(wholes.get(), 1, whole.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(wholes.get(), 2, lastKey);
  std::vector<std::int64_t> wholeKeys;  // ascending, as the index lists them
  while ((step = sqlite3_step(wholes.get())) == SQLITE_ROW) wholeKeys.push_back(sqlite3_column_int64(wholes.get(), 0));
  if (step != SQLITE_DONE) return failed();
  for (Candidate& c : candidates) c.whole = std::binary_search(wholeKeys.begin(), wholeKeys.end(), c.key);

  if (candidates.size() > limit && query.proximity) {
    // Keep what might still rank among the first `limit`: a place whose best case is behind
    // the limit-th best worst case has at least `limit` places surely before it.
    std::vector<const Candidate*> worst;
    worst.reserve(candidates.size());
    for (const Candidate& c : candidates) worst.push_back(&c);
    std::nth_element(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(limit - 1), worst.end(),
                     [](const Candidate* a, const Candidate* b) { return Before(*a, a->farthest, *b, b->farthest); });
    const Candidate bound = *worst[limit - 1];
    std::erase_if(candidates, [&bound](const Candidate& c) { return Before(bound, bound.farthest, c, c.nearest); });
  } else if (candidates.size() > limit) {
    // Without a point the id decides ties, and the key holds it: only the answer is read.
    const auto byKey = [](const Candidate& a, const Candidate& b) {
      if (Before(a, 0, b, 0)) return true;
      if (Before(b, 0, a, 0)) return false;
      return GazetteerKey::Of(a.key).id < GazetteerKey::Of(b.key).id;
    };
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(limit), candidates.end(),
                      byKey);
    candidates.resize(limit);
  }

  struct Found {
    Candidate rank;  // nearest and farthest: the exact distance
    std::int64_t id = 0;
    GeocodeFeature feature;
  };
  std::vector<Found> found;
  found.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    sqlite3_reset(places.get());
    sqlite3_bind_int64(places.get(), 1, c.key);
    if (sqlite3_step(places.get()) != SQLITE_ROW) return failed();
    Found f{c, sqlite3_column_int64(places.get(), 0), {}};
    f.feature.id = Text(places.get(), 0);
    f.feature.placeName = Text(places.get(), 1);
    const std::string region = Text(places.get(), 2);
    const std::string countryName = Text(places.get(), 3);
    f.feature.address = region.empty() ? countryName : region + ", " + countryName;
    f.feature.countryCode = Text(places.get(), 4);
    f.feature.center = {sqlite3_column_double(places.get(), 5), sqlite3_column_double(places.get(), 6)};
    f.rank.nearest = f.rank.farthest = distance(f.feature.center.latitude, f.feature.center.longitude);
    found.push_back(std::move(f));
  }
  const auto before = [](const Found& a, const Found& b) {
    if (Before(a.rank, a.rank.nearest, b.rank, b.rank.nearest)) return true;
    if (Before(b.rank, b.rank.nearest, a.rank, a.rank.nearest)) return false;
    return a.id < b.id;
  };
  const std::size_t kept = std::min(limit, found.size());
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end(), before);
  features.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) features.push_back(std::move(found[i].feature));
  return features;
}

}  // namespace platform::map
