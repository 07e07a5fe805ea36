#pragma once
// Answer records shared by several endpoints: the user ("Datum"), a category, the totals.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace server {

class Database;
struct RequestContext;

struct UserTotals {
  int64_t rewardPoints = 0;
  int64_t checkins = 0;
  int64_t favouritePlaces = 0;
  int64_t totalCategories = 0;
  int64_t usedCategories = 0;
  int64_t totalCollectables = 0;
  int64_t usedCollectables = 0;
};

class Records {
 public:
  static bool UserExists(Database& db, const std::string& userId);
  // The user as the app reads it; its "password" is always sent empty.
  static std::optional<nlohmann::json> UserDatum(const RequestContext& ctx, const std::string& userId);
  static UserTotals Totals(Database& db, const std::string& userId);
  static nlohmann::json Category(const RequestContext& ctx, const std::string& name, const std::string& darkImage,
                                 const std::string& lightImage);
};

}  // namespace server
