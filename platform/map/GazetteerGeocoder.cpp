#include "platform/map/GazetteerGeocoder.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <stop_token>
#include <utility>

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

// Best text match first (bm25: the fewer other words the name has, the better), then names
// whose words the query spells out in full, then the nearest to the proximity point (squared
// equirectangular degrees, enough to order by), then the index's own order.
constexpr const char* kSearchSql = R"sql(
SELECT p.id, p.name, p.region, p.country_name, p.country, p.lat, p.lon
FROM place_name JOIN place AS p ON p.id = place_name.rowid
WHERE place_name MATCH ?1 AND (?3 = '' OR p.country = ?3)
ORDER BY bm25(place_name),
         p.id IN (SELECT rowid FROM place_name WHERE place_name MATCH ?2) DESC,
         CASE WHEN ?4 IS NULL THEN 0.0
              ELSE (p.lat - ?4) * (p.lat - ?4) +
                   min(abs(p.lon - ?5), 360.0 - abs(p.lon - ?5)) *
                   min(abs(p.lon - ?5), 360.0 - abs(p.lon - ?5)) * ?6 END,
         p.id
LIMIT ?7
)sql";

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
  sqlite3_stmt* rawStmt = nullptr;
  if (sqlite3_prepare_v2(db.get(), kSearchSql, -1, &rawStmt, nullptr) != SQLITE_OK) {
    return Failure("the gazetteer " + indexPath + " cannot be searched: " + sqlite3_errmsg(db.get()));
  }
  std::unique_ptr<sqlite3_stmt, StmtFinalize> stmt(rawStmt);

  std::vector<GeocodeFeature> features;
  const std::string match = MatchExpression(query.text);
  if (match.empty() || query.limit <= 0) return features;
  const std::string whole = MatchExpression(query.text, /*prefix=*/false);
  std::string country = query.country;
  std::transform(country.begin(), country.end(), country.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

  sqlite3_bind_text(stmt.get(), 1, match.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt.get(), 2, whole.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt.get(), 3, country.c_str(), -1, SQLITE_TRANSIENT);
  if (query.proximity) {
    const double cosLat = std::cos(query.proximity->latitude * std::numbers::pi / 180.0);
    sqlite3_bind_double(stmt.get(), 4, query.proximity->latitude);
    sqlite3_bind_double(stmt.get(), 5, query.proximity->longitude);
    sqlite3_bind_double(stmt.get(), 6, cosLat * cosLat);
  }
  sqlite3_bind_int(stmt.get(), 7, std::min(query.limit, kMaxLimit));

  int step = SQLITE_ROW;
  while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    GeocodeFeature feature;
    feature.id = Text(stmt.get(), 0);
    feature.placeName = Text(stmt.get(), 1);
    const std::string region = Text(stmt.get(), 2);
    const std::string countryName = Text(stmt.get(), 3);
    feature.address = region.empty() ? countryName : region + ", " + countryName;
    feature.countryCode = Text(stmt.get(), 4);
    feature.center = {sqlite3_column_double(stmt.get(), 5), sqlite3_column_double(stmt.get(), 6)};
    features.push_back(std::move(feature));
  }
  if (step != SQLITE_DONE) return Failure("the gazetteer search failed: " + std::string(sqlite3_errmsg(db.get())));
  return features;
}

}  // namespace platform::map
