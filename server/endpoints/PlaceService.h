#pragma once
// Places: search by name, what lies around a position, and places registered from the
// phone's geocoder.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

class Database;
class FormInput;
class Statement;
enum class SqlDialect;
struct RequestContext;

class PlaceService {
 public:
  // The search endpoint serves both the name search ("sortby" "category") and the
  // check-around ("sortby" "collectable").
  static std::string SearchOrAround(RequestContext& ctx, const FormInput& form);
  static std::string RegisterGeocoderPlace(RequestContext& ctx, const FormInput& form);

  // An answer written as JSON text while its rows are read, rather than built as a tree and
  // dumped: the same bytes, at a fraction of the cost. `unread` when the storage could not be
  // read (a connection that never waits found it busy); `body` then holds the refusal.
  struct WrittenAnswer {
    std::string body;
    bool unread = false;
  };
  // The check-around (a form with "sortby" "collectable"), written; nothing for any other form.
  static std::optional<WrittenAnswer> WriteAround(RequestContext& ctx, const FormInput& form);

  // A check-around for QR places, read from its form: what its one statement runs with
  // (QrAroundSql: ?1 latitude, ?2 longitude, ?3 radius in metres, ?4 the most rows; on
  // PostgreSQL, where no box is bound). Nothing for any other form, or one that is refused.
  struct QrAroundAsk {
    double lat;
    double lng;
    double radius;
    int64_t limit;
  };
  static std::optional<QrAroundAsk> ReadQrAround(const FormInput& form);
  static const std::string& QrAroundSql(SqlDialect dialect);
  // The answer from the rows that statement found, as WriteAround writes it; nothing when a
  // row could not be read.
  static std::optional<std::string> WriteQrAround(const std::string& publicUrl, Statement& rows);

  // Through the spatial index (SQLite's R*Tree, PostGIS's GiST), or by reading every row.
  enum class Lookup { kSpatialIndex, kFullScan };
  // Ids and distances (metres) of QR places within the radius, nearest first.
  static std::vector<std::pair<int64_t, double>> QrPlacesAround(Database& db, double lat, double lng,
                                                                double radiusMetres, int limit, Lookup lookup);
  static std::vector<std::pair<int64_t, double>> CollectiblesAround(Database& db, double lat, double lng,
                                                                    double radiusMetres, int limit);

  static constexpr const char* kGeocoderDarkPicture = "place_default_dark.png";
  static constexpr const char* kGeocoderLightPicture = "place_default_light.png";
};

}  // namespace server
