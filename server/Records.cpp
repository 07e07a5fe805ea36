/*
 * Turns database rows into the JSON records and counts that endpoints answer with. The methods
 * keep no state between calls, and queries about a user take the id as a bound parameter. A user
 * that is missing comes back as false, as no value or as zeros in the per-user counts, depending
 * on the method, and a query that fails looks the same.
 */
#include "server/Records.h"

#include "server/Database.h"
#include "server/RequestContext.h"

namespace server {

bool Records::UserExists(Database& db, const std::string& userId) {
  if (userId.empty()) return false;
  Statement st = db.Prepare("SELECT 1 FROM users WHERE id = ?1");
  st.Bind(1, userId);
  return st.Step();
}

// Columns are read by position, so a change to the SELECT list must be carried into the indexes 0
// to 11 below. NULL columns arrive as empty strings.
std::optional<nlohmann::json> Records::UserDatum(const RequestContext& ctx, const std::string& userId) {
  Statement st = ctx.db.Prepare(
      "SELECT id, firstname, surname, birthdate, gender, phone_number, COALESCE(email_typed, email), profile_photo, "
      "address, profession, "
      "relationship_status, created_at FROM users WHERE id = ?1");
  st.Bind(1, userId);
  if (!st.Step()) return std::nullopt;
  return nlohmann::json{
      {"id", st.Text(0)},          {"firstname", st.Text(1)},  {"surname", st.Text(2)},
      {"birthdate", st.Text(3)},   {"gender", st.Text(4)},     {"phone_number", st.Text(5)},
      {"email", st.Text(6)},       {"password", ""},           {"profile_photo", ctx.PictureUrl(st.Text(7))},
      {"address", st.Text(8)},     {"profession", st.Text(9)}, {"relationship_status", st.Text(10)},
      {"created_at", st.Text(11)},
  };
}

// Seven subqueries give a single row, with ?1 bound once for all of them. With check-ins at places
// 5, 5 and 9 and one without a place, checkins is 4 and favouritePlaces 2. SUM over no rows is
// NULL, hence the COALESCE to 0.
UserTotals Records::Totals(Database& db, const std::string& userId) {
  Statement st = db.Prepare(
      "SELECT "
      " (SELECT COALESCE(SUM(reward_point), 0) FROM checkins WHERE user_id = ?1),"
      " (SELECT COUNT(*) FROM checkins WHERE user_id = ?1),"
      " (SELECT COUNT(DISTINCT place_id) FROM checkins WHERE user_id = ?1 AND place_id IS NOT NULL),"
      " (SELECT COUNT(*) FROM categories),"
      " (SELECT COUNT(DISTINCT p.category_id) FROM checkins c JOIN places p ON p.id = c.place_id"
      "   WHERE c.user_id = ?1 AND p.category_id IS NOT NULL),"
      " (SELECT COUNT(*) FROM collectibles),"
      " (SELECT COUNT(*) FROM collected WHERE user_id = ?1)");
  st.Bind(1, userId);
  UserTotals totals;
  if (st.Step()) {
    totals.rewardPoints = st.Int(0);
    totals.checkins = st.Int(1);
    totals.favouritePlaces = st.Int(2);
    totals.totalCategories = st.Int(3);
    totals.usedCategories = st.Int(4);
    totals.totalCollectables = st.Int(5);
    totals.usedCollectables = st.Int(6);
  }
  return totals;
}

nlohmann::json Records::Category(const RequestContext& ctx, const std::string& name, const std::string& darkImage,
                                 const std::string& lightImage) {
  // Member by member, as every place answer carries one (a braced list costs twice as much).
  nlohmann::json category(nlohmann::json::value_t::object);
  // get_ref throws on a type mismatch, so the value must already be an object here.
  auto& field = category.get_ref<nlohmann::json::object_t&>();
  field.emplace("category_name", name);
  field.emplace("category_dark_image", ctx.PictureUrl(darkImage));
  field.emplace("category_light_image", ctx.PictureUrl(lightImage));
  return category;
}

}  // namespace server
