#include "server/endpoints/PlaceService.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>
#include <variant>

#include "platform/engine/NumberText.h"
#include "platform/json/JsonString.h"
#include "platform/json/JsonWriter.h"
#include "platform/map/GazetteerText.h"
#include "server/accounts/Crypto.h"
#include "server/accounts/Throttle.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/Records.h"
#include "server/endpoints/RequestContext.h"
#include "server/geo/GeoMath.h"
#include "server/http/FormInput.h"
#include "server/media/MediaStore.h"
#include "server/storage/Database.h"

namespace server {
namespace {

constexpr size_t kMaxSearchText = 100;
constexpr int kMaxSearchResults = 50;
constexpr double kMaxAroundRadiusMetres = 50000.0;
constexpr int kMaxAroundResults = 500;
constexpr size_t kMaxPlaceName = 256;
constexpr int64_t kGeocoderPlaceReward = 10;
constexpr int64_t kDaySeconds = int64_t{24} * 3600;

// Columns of a place answer, in the order PlaceJson reads them.
constexpr const char* kPlaceColumns =
    "p.id, p.name, p.dark_image, p.light_image, p.lat, p.lng, p.address, p.description, p.reward_point, "
    "p.status, p.place_type, p.created_at, p.updated_at, COALESCE(c.name, ''), COALESCE(c.dark_image, ''), "
    "COALESCE(c.light_image, ''), "
    "COALESCE((SELECT ar_image FROM collectibles WHERE place_id = p.id ORDER BY id LIMIT 1), '')";

// The place's QR text is proof of presence and is never part of an answer.
void PlaceJson(platform::json::JsonWriter& out, const RequestContext& ctx, const Statement& st) {
  out.BeginObject();
  out.Key("address").String(st.Text(6));
  out.Key("ar").String(ctx.PictureUrl(st.Text(16)));
  out.Key("category");
  Records::Category(out, ctx, st.Text(13), st.Text(14), st.Text(15));
  out.Key("created_at").String(st.Text(11));
  out.Key("dark_image").String(ctx.PictureUrl(st.Text(2)));
  out.Key("description").String(st.Text(7));
  out.Key("id").String(std::to_string(st.Int(0)));
  out.Key("lattitude").String(ApiReply::Coordinate(st.Real(4)));
  out.Key("light_image").String(ctx.PictureUrl(st.Text(3)));
  out.Key("longitude").String(ApiReply::Coordinate(st.Real(5)));
  out.Key("name").String(st.Text(1));
  out.Key("place_type").String(st.Text(10));
  out.Key("qr").String("");
  out.Key("reward_point").String(std::to_string(st.Int(8)));
  out.Key("status").String(st.Text(9));
  out.Key("updated_at").String(st.Text(12));
  out.EndObject();
}

std::string EscapeLike(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Arabic letters that folding merges with others: in a pattern for LIKE each stands for any
// one character, and the rows found are then compared folded.
constexpr std::string_view kFoldedArabic[] = {"\u0627", "\u0648", "\u064A", "\u0647"};  // alef, waw, yaa, haa

bool HasArabic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xD8 && lead <= 0xDB) return true;  // U+0600 to U+06FF
  }
  return false;
}

std::string Folded(const std::string& text) {
  std::string out = platform::map::FoldArabicLetters(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The places whose name holds the text, case-blind. A text in Arabic letters is also looked
// for in the addresses, which carry the places' Arabic names, with Arabic letter forms folded.
std::string Search(RequestContext& ctx, const FormInput& form) {
  std::string name = form.Trimmed("name");
  if (name.empty()) return ApiReply::Refuse("Please enter a place name to search for");
  if (name.size() > kMaxSearchText) return ApiReply::Refuse("The search text is too long");
  const bool arabic = HasArabic(name);
  std::string pattern = EscapeLike(name);
  std::string folded;
  if (arabic) {
    folded = Folded(name);
    pattern = EscapeLike(folded);
    for (const std::string_view letter : kFoldedArabic)
      for (std::size_t at = pattern.find(letter); at != std::string::npos; at = pattern.find(letter, at + 1))
        pattern.replace(at, letter.size(), "_");
  }
  const std::string like = ctx.db.CaseBlindLike();
  Statement st = ctx.db.Prepare(std::string("SELECT ") + kPlaceColumns +
                                " FROM places p JOIN categories c ON c.id = p.category_id"
                                " WHERE p.name " +
                                like + " ?1 ESCAPE '\\'" + (arabic ? " OR p.address " + like + " ?1 ESCAPE '\\'" : "") +
                                " ORDER BY " + ctx.db.CaseBlindOrder("p.name") + ", p.id LIMIT ?2");
  // The pattern of an Arabic text may match rows that the folded comparison then leaves out.
  st.Bind(1, "%" + pattern + "%").Bind(2, arabic ? kMaxSearchResults * 20 : kMaxSearchResults);
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("data").BeginArray();
  std::size_t found = 0;
  while (st.Step() && found < static_cast<std::size_t>(kMaxSearchResults)) {
    if (arabic && Folded(st.Text(1)).find(folded) == std::string::npos &&
        Folded(st.Text(6)).find(folded) == std::string::npos)
      continue;
    ++found;
    PlaceJson(reply, ctx, st);
  }
  if (st.Failed()) return ApiReply::Refuse("The search could not be run, please try again");
  if (found == 0) return ApiReply::Refuse("No place found for \"" + name + "\"");
  reply.EndArray();
  ApiReply::Status(reply, true, std::to_string(found) + " places found");
  reply.EndObject();
  return reply.Text();
}

// One row a radius search found: its id, its distance in metres and what was read of it.
template <class Record>
struct Hit {
  int64_t id;
  double distance;
  Record record;
};

// The radius search `sql` (?1 latitude, ?2 longitude, ?3 radius, ?4 limit, and ?5-?8 a box
// when `boxed`) run once per box, since a circle over the antimeridian takes two; the nearest
// `limit` rows are kept, nearest first and ties by id. `read` makes a Hit of a row. `failed` is
// set when a step could not be read.
// The nearest `limit` hits, nearest first and ties by id, each once.
template <class Found>
void KeepNearest(std::vector<Found>& found, int limit) {
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.id < b.id;
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.id == b.id && a.distance == b.distance; }),
              found.end());
  if (found.size() > static_cast<size_t>(limit)) found.resize(static_cast<size_t>(limit));
}

// The nearest-first search with its ORDER BY left out, at most ?4 rows: SQLite keeps the
// nearest rows of an ordered search with a limit in a temporary b-tree, which costs more than
// the rest of a check-around's query.
std::string Unordered(const std::string& sql) {
  constexpr std::string_view kOrdered = " ORDER BY d, id LIMIT ?4";
  std::string out = sql;
  const size_t at = out.find(kOrdered);
  if (at == std::string::npos) return {};
  out.replace(at, kOrdered.size(), " LIMIT ?4");
  return out;
}

template <class Read>
auto Nearby(Database& db, const std::string& sql, double lat, double lng, double radius, int limit, bool boxed,
            Read read, bool& failed, const std::string& unordered = {}) {
  std::vector<decltype(read(std::declval<const Statement&>()))> found;
  std::vector<GeoBox> boxes = boxed ? BoxesAround(lat, lng, radius) : std::vector<GeoBox>{GeoBox{}};
  auto run = [&](const std::string& text, int most) {
    bool full = false;  // a box gave `most` rows: there may be more
    for (const GeoBox& box : boxes) {
      Statement st = db.Prepare(text);
      st.Bind(1, lat).Bind(2, lng).Bind(3, radius).Bind(4, most);
      if (boxed) st.Bind(5, box.minLat).Bind(6, box.maxLat).Bind(7, box.minLng).Bind(8, box.maxLng);
      int rows = 0;
      while (st.Step()) {
        found.push_back(read(st));
        ++rows;
      }
      if (st.Failed()) failed = true;
      if (rows >= most) full = true;
    }
    return full;
  };
  // Most circles hold fewer rows than the limit. Read unordered first, one row past the limit
  // at most from each box: when no box reaches it, every row is in, and put in order here;
  // otherwise the nearest rows are read again in order.
  if (unordered.empty() || run(unordered, limit + 1)) {
    found.clear();
    run(sql, limit);
  }
  KeepNearest(found, limit);
  return found;
}

// PostGIS finds the candidates on the sphere (padded, since its radius of the earth differs
// from ours in the seventh digit); the server's own distance then draws the line exactly.
std::string PostgisAround(const char* table, const char* alias, const char* filter) {
  return std::string("SELECT id, d FROM (SELECT ") + alias + ".id AS id, wm_distance(" + alias + ".lat, " + alias +
         ".lng, ?1, ?2) AS d FROM " + table + " " + alias + " WHERE ST_DWithin(" + alias +
         ".geog, ST_SetSRID(ST_MakePoint(?2, ?1), 4326)::geography, ?3 * 1.0001 + 1.0, false) AND " + filter +
         ") around WHERE d <= ?3 ORDER BY d, id LIMIT ?4";
}

// The search for QR places around a point: ids in column 0, distances in column 1.
struct RadiusQuery {
  std::string sql;
  bool boxed;
  std::string unordered = {};  // the same without its ORDER BY, for Nearby; empty for none
};

RadiusQuery QrQuery(SqlDialect dialect, PlaceService::Lookup lookup) {
  if (lookup == PlaceService::Lookup::kFullScan) {
    return {
        "SELECT id, d FROM (SELECT id, wm_distance(lat, lng, ?1, ?2) AS d FROM places"
        " WHERE place_type = 'QR') around WHERE d <= ?3 ORDER BY d, id LIMIT ?4",
        false};
  }
  if (dialect == SqlDialect::kPostgres) return {PostgisAround("places", "p", "p.place_type = 'QR'"), false};
  return {
      "SELECT id, d FROM (SELECT p.id AS id, wm_distance(p.lat, p.lng, ?1, ?2) AS d"
      " FROM places_geo g JOIN places p ON p.id = g.id"
      " WHERE g.max_lat >= ?5 AND g.min_lat <= ?6 AND g.max_lng >= ?7 AND g.min_lng <= ?8"
      " AND p.place_type = 'QR') around WHERE d <= ?3 ORDER BY d, id LIMIT ?4",
      true};
}

RadiusQuery ArQuery(SqlDialect dialect) {
  if (dialect == SqlDialect::kPostgres) {
    return {PostgisAround("collectibles", "k", "k.collectable_type = 'AR'"), false};
  }
  return {
      "SELECT id, d FROM (SELECT k.id AS id, wm_distance(k.lat, k.lng, ?1, ?2) AS d"
      " FROM collectibles_geo g JOIN collectibles k ON k.id = g.id"
      " WHERE g.max_lat >= ?5 AND g.min_lat <= ?6 AND g.max_lng >= ?7 AND g.min_lng <= ?8"
      " AND k.collectable_type = 'AR') around WHERE d <= ?3 ORDER BY d, id LIMIT ?4",
      true};
}

// The ids and distances alone.
std::vector<std::pair<int64_t, double>> IdsAround(Database& db, const RadiusQuery& query, double lat, double lng,
                                                  double radius, int limit) {
  bool failed = false;
  auto found = Nearby(
      db, query.sql, lat, lng, radius, limit, query.boxed,
      [](const Statement& st) {
        return Hit<std::monostate>{st.Int(0), st.Real(1), {}};
      },
      failed);
  std::vector<std::pair<int64_t, double>> ids;
  ids.reserve(found.size());
  for (const auto& hit : found) ids.emplace_back(hit.id, hit.distance);
  return ids;
}

// One JSON object written member by member. The members must come in the byte order of their
// names, the order a tree's map keeps them in, so that the text is the one its dump would give;
// the names are plain ASCII and need no escaping.
class ObjectText {
 public:
  ObjectText(std::string& out, const std::string& publicUrl) : out_(out), publicUrl_(publicUrl) { out_.push_back('{'); }
  ~ObjectText() { out_.push_back('}'); }
  ObjectText(const ObjectText&) = delete;
  ObjectText& operator=(const ObjectText&) = delete;

  void Text(std::string_view name, std::string_view value) {
    Name(name);
    platform::json::AppendString(out_, value);
  }
  // The absolute URL of a stored picture, empty for none.
  void Picture(std::string_view name, const std::string& file) {
    if (file.empty()) return Text(name, {});
    url_.assign(publicUrl_);
    url_ += MediaStore::kUrlPath;
    url_ += file;
    Text(name, url_);
  }
  void Integer(std::string_view name, int64_t value) {
    char digits[24];
    const auto* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text(name, std::string_view(digits, static_cast<size_t>(end - digits)));
  }
  void Coordinate(std::string_view name, double value) { Text(name, ApiReply::Coordinate(value)); }
  // A place's category: its name and pictures.
  void Category(const std::string& categoryName, const std::string& dark, const std::string& light) {
    Name("category");
    ObjectText category(out_, publicUrl_);
    category.Picture("category_dark_image", dark);
    category.Picture("category_light_image", light);
    category.Text("category_name", categoryName);
  }

 private:
  void Name(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    out_.push_back('"');
    out_ += name;
    out_ += "\":";
  }

  std::string& out_;
  const std::string& publicUrl_;  // of the pictures' URLs
  std::string url_;
  bool first_ = true;
};

// The accepted answer around the records written, nearest first.
std::string AroundReply(std::vector<Hit<std::string>>& found, const char* what) {
  size_t size = 64;
  for (const auto& hit : found) size += hit.record.size() + 1;
  std::string out;
  out.reserve(size);
  out += R"({"data":[)";
  for (size_t i = 0; i < found.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += found[i].record;
  }
  out += R"(],"message":)";
  platform::json::AppendString(out, std::to_string(found.size()) + what);
  out += R"(,"status_code":"1"})";
  return out;
}

void WriteQrPlace(std::string& out, const std::string& publicUrl, const Statement& st) {
  ObjectText place(out, publicUrl);
  place.Text("address", st.Text(6));
  place.Picture("ar", st.Text(16));
  place.Category(st.Text(13), st.Text(14), st.Text(15));
  place.Text("created_at", st.Text(11));
  place.Picture("dark_image", st.Text(2));
  place.Text("description", st.Text(7));
  place.Integer("id", st.Int(0));
  place.Coordinate("lattitude", st.Real(4));
  place.Picture("light_image", st.Text(3));
  place.Coordinate("longitude", st.Real(5));
  place.Text("name", st.Text(1));
  place.Text("place_type", st.Text(10));
  place.Text("qr", "");
  place.Integer("reward_point", st.Int(8));
  place.Text("status", st.Text(9));
  place.Text("updated_at", st.Text(12));
}

// Each QR place found comes with the columns of its answer in the same statement: the search
// and the reading of its rows then share one read of the database. The search is read first
// (SQLite keeps a CROSS JOIN's order), so its rows stream in as they are found rather than
// being copied into a table first; Nearby puts them in order. The place's QR text is
// proof of presence and is never part of an answer.
RadiusQuery MakeQrAround(SqlDialect dialect) {
  const RadiusQuery query = QrQuery(dialect, PlaceService::Lookup::kSpatialIndex);
  auto around = [](const std::string& inner) {
    return std::string("SELECT ") + kPlaceColumns + ", around.d FROM (" + inner +
           ") around CROSS JOIN places p LEFT JOIN categories c ON c.id = p.category_id WHERE p.id = around.id";
  };
  // PostgreSQL keeps the nearest rows of an ordered search in memory: only SQLite needs the other.
  return {around(query.sql), query.boxed, dialect == SqlDialect::kSqlite ? around(Unordered(query.sql)) : ""};
}

RadiusQuery MakeArAround(SqlDialect dialect) {
  const RadiusQuery query = ArQuery(dialect);
  auto around = [](const std::string& inner) {
    return "SELECT k.id, k.name, k.dark_image, k.light_image, k.lat, k.lng, COALESCE(p.address, ''), "
           "COALESCE(p.name, ''), k.reward_point, k.ar_image, k.created_at, COALESCE(c.name, ''), "
           "COALESCE(c.dark_image, ''), COALESCE(c.light_image, ''), around.d FROM (" +
           inner +
           ") around CROSS JOIN collectibles k LEFT JOIN places p ON p.id = k.place_id"
           " LEFT JOIN categories c ON c.id = p.category_id WHERE k.id = around.id";
  };
  return {around(query.sql), query.boxed, dialect == SqlDialect::kSqlite ? around(Unordered(query.sql)) : ""};
}

// The check-around's statements, their texts made once for each storage: the map screen asks
// for them all day.
const RadiusQuery& QrAroundQuery(SqlDialect dialect) {
  static const RadiusQuery kSqlite = MakeQrAround(SqlDialect::kSqlite);
  static const RadiusQuery kPostgres = MakeQrAround(SqlDialect::kPostgres);
  return dialect == SqlDialect::kPostgres ? kPostgres : kSqlite;
}

const RadiusQuery& ArAroundQuery(SqlDialect dialect) {
  static const RadiusQuery kSqlite = MakeArAround(SqlDialect::kSqlite);
  static const RadiusQuery kPostgres = MakeArAround(SqlDialect::kPostgres);
  return dialect == SqlDialect::kPostgres ? kPostgres : kSqlite;
}

// A QR place the check-around found, written.
Hit<std::string> QrHit(const std::string& publicUrl, const Statement& st) {
  Hit<std::string> hit{st.Int(0), st.Real(17), {}};
  hit.record.reserve(1024);
  WriteQrPlace(hit.record, publicUrl, st);
  return hit;
}

constexpr const char* kQrAroundWhat = " QR places around you";

std::string QrAround(RequestContext& ctx, double lat, double lng, double radius, bool& failed) {
  const RadiusQuery& query = QrAroundQuery(ctx.db.Dialect());
  auto found = Nearby(
      ctx.db, query.sql, lat, lng, radius, kMaxAroundResults, query.boxed,
      [&ctx](const Statement& st) { return QrHit(ctx.publicUrl, st); }, failed, query.unordered);
  return AroundReply(found, kQrAroundWhat);
}

void WriteCollectible(std::string& out, const RequestContext& ctx, const Statement& st) {
  const std::string near = st.Text(7);
  const std::string created = st.Text(10);
  ObjectText collectible(out, ctx.publicUrl);
  collectible.Text("address", st.Text(6));
  collectible.Picture("ar", st.Text(9));
  collectible.Category(st.Text(11), st.Text(12), st.Text(13));
  collectible.Text("created_at", created);
  collectible.Picture("dark_image", st.Text(2));
  collectible.Text("description", near.empty() ? std::string() : "Collectible near " + near);
  collectible.Integer("id", st.Int(0));
  collectible.Coordinate("lattitude", st.Real(4));
  collectible.Picture("light_image", st.Text(3));
  collectible.Coordinate("longitude", st.Real(5));
  collectible.Text("name", st.Text(1));
  collectible.Text("place_type", "AR");
  collectible.Text("qr", "");
  collectible.Integer("reward_point", st.Int(8));
  collectible.Text("status", "1");
  collectible.Text("updated_at", created);
}

std::string ArAround(RequestContext& ctx, double lat, double lng, double radius, bool& failed) {
  const RadiusQuery& query = ArAroundQuery(ctx.db.Dialect());
  auto found = Nearby(
      ctx.db, query.sql, lat, lng, radius, kMaxAroundResults, query.boxed,
      [&ctx](const Statement& st) {
        Hit<std::string> hit{st.Int(0), st.Real(14), {}};
        hit.record.reserve(1024);
        WriteCollectible(hit.record, ctx, st);
        return hit;
      },
      failed, query.unordered);
  return AroundReply(found, " collectables around you");
}

PlaceService::WrittenAnswer Refused(const std::string& message, bool unread = false) {
  return {ApiReply::Refuse(message), unread};
}

// What a check-around's form asks for, or why it is refused.
struct AroundForm {
  double lat = 0;
  double lng = 0;
  double radius = 0;  // at most the largest radius
  bool qr = false;    // QR places, else AR collectibles
  const char* refusal = nullptr;
};

AroundForm ReadAroundForm(const FormInput& form) {
  AroundForm read;
  // The phone sends its longitude in "lattitude" and its latitude in "longitude" here.
  auto lng = FormInput::ParseDecimal(form.Get("lattitude").value_or(""));
  auto lat = FormInput::ParseDecimal(form.Get("longitude").value_or(""));
  auto radius = FormInput::ParseDecimal(form.Get("radius").value_or(""));
  if (!lat || !lng || !ValidLatitude(*lat) || !ValidLongitude(*lng)) {
    read.refusal = "Your position is not known yet";
    return read;
  }
  if (!radius || *radius <= 0) {
    read.refusal = "Please give a radius in metres";
    return read;
  }
  std::string type = form.Trimmed("collectable_Type");
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type != "QR" && type != "AR") {
    read.refusal = "Unknown collectable type, expected QR or AR";
    return read;
  }
  read.lat = *lat;
  read.lng = *lng;
  read.radius = std::min(*radius, kMaxAroundRadiusMetres);
  read.qr = type == "QR";
  return read;
}

PlaceService::WrittenAnswer Around(RequestContext& ctx, const FormInput& form) {
  const AroundForm read = ReadAroundForm(form);
  if (read.refusal != nullptr) return Refused(read.refusal);
  // A list cut short by a failed read would pass for all there is.
  bool failed = false;
  std::string body = read.qr ? QrAround(ctx, read.lat, read.lng, read.radius, failed)
                             : ArAround(ctx, read.lat, read.lng, read.radius, failed);
  if (failed) return Refused("What is around you could not be read, please try again", true);
  return {std::move(body), false};
}

}  // namespace

std::vector<std::pair<int64_t, double>> PlaceService::QrPlacesAround(Database& db, double lat, double lng,
                                                                     double radiusMetres, int limit, Lookup lookup) {
  return IdsAround(db, QrQuery(db.Dialect(), lookup), lat, lng, radiusMetres, limit);
}

std::vector<std::pair<int64_t, double>> PlaceService::CollectiblesAround(Database& db, double lat, double lng,
                                                                         double radiusMetres, int limit) {
  return IdsAround(db, ArQuery(db.Dialect()), lat, lng, radiusMetres, limit);
}

std::optional<PlaceService::WrittenAnswer> PlaceService::WriteAround(RequestContext& ctx, const FormInput& form) {
  if (form.Trimmed("sortby") != "collectable") return std::nullopt;
  return Around(ctx, form);
}

std::optional<PlaceService::QrAroundAsk> PlaceService::ReadQrAround(const FormInput& form) {
  if (form.Trimmed("sortby") != "collectable") return std::nullopt;
  const AroundForm read = ReadAroundForm(form);
  if (read.refusal != nullptr || !read.qr) return std::nullopt;
  return QrAroundAsk{read.lat, read.lng, read.radius, kMaxAroundResults};
}

const std::string& PlaceService::QrAroundSql(SqlDialect dialect) { return QrAroundQuery(dialect).sql; }

std::optional<std::string> PlaceService::WriteQrAround(const std::string& publicUrl, Statement& rows) {
  std::vector<Hit<std::string>> found;
  while (rows.Step()) found.push_back(QrHit(publicUrl, rows));
  if (rows.Failed()) return std::nullopt;
  KeepNearest(found, kMaxAroundResults);
  return AroundReply(found, kQrAroundWhat);
}

std::string PlaceService::SearchOrAround(RequestContext& ctx, const FormInput& form) {
  std::string sortby = form.Trimmed("sortby");
  if (sortby == "category") return Search(ctx, form);
  if (sortby == "collectable") return Around(ctx, form).body;
  return ApiReply::Refuse("Unknown sortby, expected category or collectable");
}

std::string PlaceService::RegisterGeocoderPlace(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, userId)) return ApiReply::Refuse("Unknown user, please log in again");
  std::string name = form.Trimmed("place_name");
  if (name.empty()) return ApiReply::Refuse("Missing place name");
  if (name.size() > kMaxPlaceName) return ApiReply::Refuse("The place name is too long");
  auto lat = FormInput::ParseDecimal(form.Get("lat").value_or(""));
  auto lng = FormInput::ParseDecimal(form.Get("lng").value_or(""));
  if (!lat || !lng || !ValidLatitude(*lat) || !ValidLongitude(*lng)) {
    return ApiReply::Refuse("The place's position is not valid");
  }
  // The geocoder's own id does not reach the server, so a place is known by its name and its
  // position to about a metre: asking twice for the same place gives the same id.
  std::string key = name;
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string position = "|" + platform::FixedText(*lat, 5).value() + "|" + platform::FixedText(*lng, 5).value();
  std::string gPlaceId = "g" + Crypto::Digest(key + position).substr(0, 24);
  std::string now = FormatDateTime(ToLocal(ctx.now));
  const int64_t nowEpoch = std::chrono::duration_cast<std::chrono::seconds>(ctx.now.time_since_epoch()).count();

  // The user's lock: registrations sent at once are counted one after the other.
  Transaction tx(ctx.db, "user:" + userId);
  if (!tx.Ok()) return ApiReply::Refuse("The place could not be registered, please try again");
  bool known = false;
  {
    Statement st = ctx.db.Prepare("SELECT 1 FROM places WHERE g_place_id = ?1");
    st.Bind(1, gPlaceId);
    known = st.Step();
  }
  // Asking again for a known place is what the app does before each booking there, and adds
  // no row; only new places count against the day's quota.
  if (!known) {
    if (Throttle::Count(ctx.db, "place", userId, nowEpoch - kDaySeconds) >= ctx.limits.placesPerDay) {
      return ApiReply::Refuse("You have added as many new places as you can today, please try again tomorrow");
    }
    Throttle::Record(ctx.db, "place", userId, nowEpoch);
  }
  Statement insert = ctx.db.Prepare(
      "INSERT INTO places (name, lat, lng, reward_point, place_type, g_place_id, dark_image, light_image, "
      "created_by, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 'google', ?5, ?6, ?7, ?8, ?9, ?9) "
      "ON CONFLICT (g_place_id) DO NOTHING");
  insert.Bind(1, name).Bind(2, *lat).Bind(3, *lng).Bind(4, kGeocoderPlaceReward).Bind(5, gPlaceId);
  insert.Bind(6, kGeocoderDarkPicture).Bind(7, kGeocoderLightPicture).Bind(8, userId).Bind(9, now);
  if (!insert.Run()) return ApiReply::Refuse("The place could not be registered, please try again");
  platform::json::JsonWriter reply;
  {
    Statement st =
        ctx.db.Prepare("SELECT id, name, dark_image, light_image, reward_point FROM places WHERE g_place_id = ?1");
    st.Bind(1, gPlaceId);
    if (!st.Step()) return ApiReply::Refuse("The place could not be registered, please try again");
    reply.BeginObject().Key("data").BeginObject();
    reply.Key("dark_image").String(ctx.PictureUrl(st.Text(2)));
    reply.Key("g_place_id").String(gPlaceId);
    reply.Key("light_image").String(ctx.PictureUrl(st.Text(3)));
    reply.Key("name").String(st.Text(1));
    reply.Key("place_id").String(std::to_string(st.Int(0)));
    reply.Key("reward_point").String(std::to_string(st.Int(4)));
    reply.Key("user_id").String(userId);
    reply.EndObject();
  }
  if (!tx.Commit()) return ApiReply::Refuse("The place could not be registered, please try again");
  ApiReply::Status(reply, true, "Place registered");
  reply.EndObject();
  return reply.Text();
}

}  // namespace server
