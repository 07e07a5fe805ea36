#include "platform/map/GazetteerGeocoder.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stop_token>
#include <unordered_set>
#include <utility>

#include "platform/map/GazetteerKey.h"
#include "platform/map/GazetteerText.h"

namespace platform::map {
namespace {

// No place name has more words, or longer ones; a text beyond them matches nothing, and the
// bound keeps a pasted page from turning into a huge FTS expression.
constexpr std::size_t kMaxWords = 16;
constexpr std::size_t kMaxWordBytes = 100;
constexpr int kMaxLimit = 1000;
// Mistyped words: at most this many edits, and this many corrections of each distance a word.
constexpr int kMaxEdits = 2;
constexpr std::size_t kMaxCorrections = 24;
// Connections kept open for later searches, per index.
constexpr std::size_t kIdleConnections = 16;

// The matches of one expression within one range of keys (one importance class, and one
// country when the query names one), in key order.
constexpr const char* kMatchSql =
    "SELECT rowid FROM name_word WHERE name_word MATCH ?1 AND rowid >= ?2 AND rowid < ?3 ORDER BY rowid";
// Words of about a word's length that hold one of some letter triples.
constexpr const char* kWordSql =
    "SELECT w.text FROM word_gram AS g JOIN word AS w ON w.id = g.rowid"
    " WHERE word_gram MATCH ?1 AND g.rowid >= ?2 AND g.rowid < ?3";
// How many words hold a letter triple.
constexpr const char* kGramSql = "SELECT words FROM gram_count WHERE gram = ?1";
// Whether a word is a word of some name.
constexpr const char* kTermSql = "SELECT 1 FROM name_word WHERE name_word MATCH ?1 LIMIT 1";
constexpr const char* kCountrySql = "SELECT number FROM country_code WHERE code = ?1";
constexpr const char* kPlaceSql =
    "SELECT p.id, p.name, a.region, a.country_name, p.country, p.lat, p.lon FROM place AS p"
    " JOIN area AS a ON a.id = p.area WHERE p.key = ?1";

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// One open index with its statements and tokenizer; used by one search at a time.
struct Connection {
  std::unique_ptr<sqlite3, DbClose> db;
  std::unique_ptr<GazetteerFolder> fold;
  Statement matches, words, terms, grams, countries, places;
};

std::unique_ptr<Connection> Open(const std::string& path, std::string& error) {
  auto c = std::make_unique<Connection>();
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  c->db.reset(raw);
  if (opened != SQLITE_OK) {
    error = "cannot open the gazetteer " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
    return nullptr;
  }
  // The index never changes under a running process: mapped, its pages are read in place
  // rather than copied into each connection's cache.
  sqlite3_exec(c->db.get(), "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
  c->fold = std::make_unique<GazetteerFolder>(c->db.get());
  for (auto [stmt, sql] :
       {std::pair{&c->matches, kMatchSql}, std::pair{&c->words, kWordSql}, std::pair{&c->grams, kGramSql},
        std::pair{&c->terms, kTermSql}, std::pair{&c->countries, kCountrySql}, std::pair{&c->places, kPlaceSql}}) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(c->db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
      error = "the gazetteer " + path + " cannot be searched: " + sqlite3_errmsg(c->db.get());
      return nullptr;
    }
    stmt->reset(prepared);
  }
  if (!c->fold->Ok()) {
    error = "the gazetteer " + path + " cannot be searched: no unicode61 tokenizer";
    return nullptr;
  }
  return c;
}

// The open connections of the process, by index path: a search takes one (or opens one) and
// gives it back, so a burst of searches costs only the queries.
class Connections {
 public:
  static Connections& Shared() {
    static Connections* shared = new Connections();  // never destroyed: searches may run at exit
    return *shared;
  }

  std::unique_ptr<Connection> Take(const std::string& path, std::string& error) {
    {
      const std::lock_guard lock(mutex_);
      auto& idle = idle_[path];
      if (!idle.empty()) {
        auto c = std::move(idle.back());
        idle.pop_back();
        return c;
      }
    }
    return Open(path, error);
  }

  void Give(const std::string& path, std::unique_ptr<Connection> c) {
    const std::lock_guard lock(mutex_);
    auto& idle = idle_[path];
    if (idle.size() < kIdleConnections) idle.push_back(std::move(c));
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::unique_ptr<Connection>>> idle_;
};

std::string Text(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

std::string Quote(const std::string& word) {
  std::string out = "\"";
  for (const char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Floating-point slack on the cell bounds: far below any real difference of distance.
constexpr double kCellSlack = 1e-9;

// Per edit count, per word of the query: the words of the index it might be a mistyping of.
using Corrected = std::array<std::vector<std::vector<std::string>>, kMaxEdits>;

struct Candidate {
  std::int64_t key = 0;
  int tier = 0;  // match quality, the lower the better
  int importance = 0;
  std::int64_t rank = 0;
  double nearest = 0;  // bounds of the distance from the key's cell, then the distance itself
  double farthest = 0;
};

// Rank order: match quality, importance, the given distances, then the rank.
bool Before(const Candidate& a, double aDistance, const Candidate& b, double bDistance) {
  if (a.tier != b.tier) return a.tier < b.tier;
  if (a.importance != b.importance) return a.importance < b.importance;
  if (aDistance != bDistance) return aDistance < bDistance;
  return a.rank < b.rank;
}

class Lookup {
 public:
  Lookup(Connection& c, const GeocodeQuery& query) : c_(c), query_(query) {}

  GeocodeAnswer Run() {
    std::vector<GeocodeFeature> features;
    if (query_.limit <= 0) return features;
    std::vector<std::string> words = c_.fold->Words(query_.text);
    if (words.empty() || words.size() > kMaxWords) return features;
    for (const auto& w : words)
      if (w.size() > kMaxWordBytes) return features;
    need_ = std::min(query_.limit, kMaxLimit);
    limit_ = static_cast<std::size_t>(need_);

    if (!query_.country.empty()) {
      std::string code = query_.country;
      std::transform(code.begin(), code.end(), code.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
      sqlite3_stmt* countries = c_.countries.get();
      sqlite3_reset(countries);
      sqlite3_bind_text(countries, 1, code.c_str(), -1, SQLITE_TRANSIENT);
      const int found = sqlite3_step(countries);
      if (found == SQLITE_DONE) return features;  // no place of that country
      if (found != SQLITE_ROW) return Failed();
      country_ = sqlite3_column_int(countries, 0);
    }
    if (query_.proximity) {
      const double cosLat = std::cos(query_.proximity->latitude * std::numbers::pi / 180.0);
      cosLat2_ = cosLat * cosLat;
    }

    // The whole name: the mark of the query's words, and the words.
    const std::string exact = Quote(GazetteerNameMark(words)) + " " + GazetteerGeocoder::MatchExpression(words, false);
    if (!Walk(exact, 0)) return Failed();
    if (need_ > 0 && !Walk(GazetteerGeocoder::MatchExpression(words, false), 1)) return Failed();
    if (need_ > 0 && !Walk(GazetteerGeocoder::MatchExpression(words, true), 2)) return Failed();
    if (need_ > 0) {
      // Each word may be read as itself or as one of the words one edit, then two, from it.
      // In a text of several words, a word that some name holds as typed is taken as typed:
      // correcting every word of a long text costs more than it finds.
      Corrected corrected;
      for (auto& c : corrected) c.resize(words.size());
      for (std::size_t i = 0; i < words.size(); ++i) {
        bool asTyped = false;
        if (words.size() > 1 && !IsTerm(words[i], asTyped)) return Failed();
        if (!asTyped && !Corrections(words[i], i, corrected)) return Failed();
      }
      for (int edits = 1; edits <= kMaxEdits && need_ > 0; ++edits) {
        bool more = false;
        const auto level = static_cast<std::size_t>(edits - 1);
        for (std::size_t i = 0; i < words.size(); ++i) more |= !corrected[level][i].empty();
        if (!more) continue;
        std::string expression;
        for (std::size_t i = 0; i < words.size(); ++i) {
          std::string group = Quote(words[i]) + (i + 1 < words.size() && Letters(words[i]) == 1 ? "" : "*");
          for (std::size_t e = 0; e <= level; ++e)
            for (const auto& alt : corrected[e][i]) group += " OR " + Quote(alt);
          expression += (expression.empty() ? "(" : " AND (") + group + ")";
        }
        if (!Walk(expression, 2 + edits)) return Failed();
      }
    }
    return Answer();
  }

 private:
  GeocodeAnswer Failed() const {
    return Failure("the gazetteer search failed: " + std::string(sqlite3_errmsg(c_.db.get())));
  }

  // Reads the matches of `expression` class by class, as one tier of match quality, taking
  // places no better tier took; stops after the class that completes the answer.
  bool Walk(const std::string& expression, int tier) {
    sqlite3_stmt* stmt = c_.matches.get();
    int taken = 0;
    // The classes are the keys' high bits: without a country one pass over all keys meets them
    // in order; with one, each class's keys of that country are one range.
    const int ranges = country_ >= 0 ? GazetteerKey::kImportanceClasses : 1;
    for (int range = 0; range < ranges && taken < need_; ++range) {
      std::int64_t first = GazetteerKey::First(range);
      std::int64_t end = GazetteerKey::First(GazetteerKey::kImportanceClasses);
      if (country_ >= 0) {
        first |= std::int64_t{country_} << GazetteerKey::kCountryShift;
        end = first + (std::int64_t{1} << GazetteerKey::kCountryShift);
      }
      sqlite3_reset(stmt);
      sqlite3_bind_text(stmt, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, first);
      sqlite3_bind_int64(stmt, 3, end);
      int step = SQLITE_ROW;
      int importance = -1;
      while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        Candidate c;
        c.key = sqlite3_column_int64(stmt, 0);
        const GazetteerKey key = GazetteerKey::Of(c.key);
        if (key.importance != importance) {
          if (taken >= need_) break;  // every later match ranks below a whole answer
          importance = key.importance;
        }
        if (!taken_.insert(key.rank).second) continue;
        c.tier = tier;
        c.importance = key.importance;
        c.rank = key.rank;
        if (query_.proximity) {
          // Each offset moves by at most the place's offset from its cell's centre.
          const auto [dLat, dLon] = Offsets(key.CellLatitude(), key.CellLongitude());
          const double hLat = GazetteerKey::kLatCell / 2 + kCellSlack;
          const double hLon = GazetteerKey::kLonCell / 2 + kCellSlack;
          const double nearLat = std::max(0.0, dLat - hLat);
          const double nearLon = std::max(0.0, dLon - hLon);
          c.nearest = (nearLat * nearLat + nearLon * nearLon * cosLat2_) * (1 - kCellSlack);
          c.farthest = ((dLat + hLat) * (dLat + hLat) + (dLon + hLon) * (dLon + hLon) * cosLat2_) * (1 + kCellSlack);
        }
        candidates_.push_back(c);
        ++taken;
      }
      sqlite3_reset(stmt);
      if (step != SQLITE_DONE && step != SQLITE_ROW) return false;
    }
    need_ -= taken;
    return true;
  }

  // Whether some name holds the word as it is.
  bool IsTerm(const std::string& word, bool& found) {
    sqlite3_stmt* stmt = c_.terms.get();
    sqlite3_reset(stmt);
    const std::string quoted = Quote(word);
    sqlite3_bind_text(stmt, 1, quoted.c_str(), -1, SQLITE_TRANSIENT);
    const int step = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    found = step == SQLITE_ROW;
    return step == SQLITE_ROW || step == SQLITE_DONE;
  }

  // The words of the index one edit and two edits from `word`, for a word long enough. An
  // insertion, deletion or substitution changes at most three of the word's letter triples
  // (framed, one a letter), a swap of neighbours four, so a word one edit away still holds one
  // of any five of them: the five rarest are read, and their words measured. Two edits away,
  // a word is found when it still holds one of those five, as the longer words mostly do.
  bool Corrections(const std::string& word, std::size_t index, Corrected& out) {
    const int letters = Letters(word);
    if (letters < kTypoLetters) return true;
    std::vector<std::pair<std::int64_t, std::string>> grams;
    for (std::string& gram : Trigrams(word)) {
      sqlite3_stmt* count = c_.grams.get();
      sqlite3_reset(count);
      sqlite3_bind_text(count, 1, gram.c_str(), -1, SQLITE_TRANSIENT);
      const int found = sqlite3_step(count);
      if (found != SQLITE_ROW && found != SQLITE_DONE) return false;
      const std::int64_t words = found == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
      sqlite3_reset(count);
      grams.emplace_back(words, std::move(gram));
    }
    std::sort(grams.begin(), grams.end());
    grams.resize(std::min<std::size_t>(grams.size(), 5));
    std::string expression;
    for (const auto& [words, gram] : grams) {
      if (words == 0) continue;  // in no word at all
      expression += (expression.empty() ? "" : " OR ") + Quote(gram);
    }
    if (expression.empty()) return true;
    sqlite3_stmt* stmt = c_.words.get();
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, std::int64_t{std::max(0, letters - kMaxEdits)} << kWordLengthShift);
    sqlite3_bind_int64(stmt, 3, std::int64_t{std::min(64, letters + kMaxEdits + 1)} << kWordLengthShift);
    std::array<std::vector<std::string>, kMaxEdits> found;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const std::string_view candidate = text ? text : "";
      const int edits = EditDistance(word, candidate, kMaxEdits);
      if (edits < 1 || edits > kMaxEdits) continue;
      auto& list = found[static_cast<std::size_t>(edits - 1)];
      if (list.size() < kMaxCorrections) list.emplace_back(candidate);
    }
    sqlite3_reset(stmt);
    if (step != SQLITE_DONE) return false;
    for (std::size_t e = 0; e < found.size(); ++e) out[e][index] = std::move(found[e]);
    return true;
  }

  // |latitude difference| and |wrapped longitude difference|, as the distance squares them.
  std::pair<double, double> Offsets(double lat, double lon) const {
    const double dLon = std::abs(lon - query_.proximity->longitude);
    return {std::abs(lat - query_.proximity->latitude), std::abs(std::min(dLon, 360.0 - dLon))};
  }
  double Distance(double lat, double lon) const {
    if (!query_.proximity) return 0.0;
    const auto [dLat, dLon] = Offsets(lat, lon);
    return dLat * dLat + dLon * dLon * cosLat2_;
  }

  GeocodeAnswer Answer() {
    std::vector<Candidate>& candidates = candidates_;
    if (candidates.size() > limit_ && query_.proximity) {
      // Keep what might still rank among the first `limit`: a place whose best case is behind
      // the limit-th best worst case has at least `limit` places surely before it.
      std::vector<const Candidate*> worst;
      worst.reserve(candidates.size());
      for (const Candidate& c : candidates) worst.push_back(&c);
      std::nth_element(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(limit_ - 1), worst.end(),
                       [](const Candidate* a, const Candidate* b) { return Before(*a, a->farthest, *b, b->farthest); });
      const Candidate bound = *worst[limit_ - 1];
      std::erase_if(candidates, [&bound](const Candidate& c) { return Before(bound, bound.farthest, c, c.nearest); });
    } else if (candidates.size() > limit_) {
      // Without a point the rank decides ties, and the key holds it: only the answer is read.
      std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(limit_), candidates.end(),
                        [](const Candidate& a, const Candidate& b) { return Before(a, 0, b, 0); });
      candidates.resize(limit_);
    }

    struct Found {
      Candidate rank;  // nearest and farthest: the exact distance
      GeocodeFeature feature;
    };
    std::vector<Found> found;
    found.reserve(candidates.size());
    sqlite3_stmt* places = c_.places.get();
    for (const Candidate& c : candidates) {
      sqlite3_reset(places);
      sqlite3_bind_int64(places, 1, c.rank);
      if (sqlite3_step(places) != SQLITE_ROW) return Failed();
      Found f{c, {}};
      f.feature.id = Text(places, 0);
      f.feature.placeName = Text(places, 1);
      const std::string region = Text(places, 2);
      const std::string countryName = Text(places, 3);
      f.feature.address = region.empty() ? countryName : region + ", " + countryName;
      f.feature.countryCode = Text(places, 4);
      f.feature.center = {sqlite3_column_double(places, 5), sqlite3_column_double(places, 6)};
      f.rank.nearest = f.rank.farthest = Distance(f.feature.center.latitude, f.feature.center.longitude);
      found.push_back(std::move(f));
    }
    sqlite3_reset(places);
    const std::size_t kept = std::min(limit_, found.size());
    std::partial_sort(
        found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept), found.end(),
        [](const Found& a, const Found& b) { return Before(a.rank, a.rank.nearest, b.rank, b.rank.nearest); });
    std::vector<GeocodeFeature> features;
    features.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) features.push_back(std::move(found[i].feature));
    return features;
  }

  Connection& c_;
  const GeocodeQuery& query_;
  int need_ = 0;
  std::size_t limit_ = 0;
  int country_ = -1;  // any
  double cosLat2_ = 0;
  std::unordered_set<std::int64_t> taken_;  // ranks of the places found so far
  std::vector<Candidate> candidates_;
};

}  // namespace

GazetteerGeocoder::GazetteerGeocoder(std::string indexPath) : indexPath_(std::move(indexPath)) {}

GeocodeSearch GazetteerGeocoder::Search(GeocodeQuery query) {
  return GeocodeSearch(Task<GeocodeAnswer>::Start([path = indexPath_, query = std::move(query)](std::stop_token stop) {
    if (stop.stop_requested()) return GeocodeAnswer(Failure("the search was cancelled"));
    return SearchNow(path, query);
  }));
}

std::string GazetteerGeocoder::MatchExpression(const std::vector<std::string>& words, bool prefix) {
  std::string expression;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!expression.empty()) expression += ' ';
    expression += Quote(words[i]);
    if (prefix && (i + 1 == words.size() || Letters(words[i]) > 1)) expression += '*';
  }
  return expression;
}

GeocodeAnswer GazetteerGeocoder::SearchNow(const std::string& indexPath, const GeocodeQuery& query) {
  std::string error;
  std::unique_ptr<Connection> c = Connections::Shared().Take(indexPath, error);
  if (!c) return Failure(error);
  GeocodeAnswer answer = Lookup(*c, query).Run();
  // A connection whose search failed may be in any state; it is not kept.
  if (answer) Connections::Shared().Give(indexPath, std::move(c));
  return answer;
}

}  // namespace platform::map
