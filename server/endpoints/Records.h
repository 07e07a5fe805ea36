#pragma once
// Answer records shared by several endpoints: the user ("Datum"), a category, the totals.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/JsonWriter.h"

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
  // The user as the app reads it, as JSON object text; its "password" is always sent empty.
  static std::optional<std::string> UserDatum(const RequestContext& ctx, const std::string& userId);
  static UserTotals Totals(Database& db, const std::string& userId);
  // A category as the value of the member whose key was just written.
  static void Category(platform::json::JsonWriter& out, const RequestContext& ctx, const std::string& name,
                       const std::string& darkImage, const std::string& lightImage);
};

}  // namespace server
