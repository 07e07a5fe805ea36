/*
 * Reads what several endpoints say about a user and writes it in one shape for all of them. Each
 * function is independent and keeps no state: it runs at most one statement on the connection it
 * is given and returns a value, JSON text, or output in the caller's writer. Columns are read by
 * position, so a change to a SELECT list must be matched in the reads below it.
 */
#include "server/endpoints/Records.h"

#include "server/endpoints/RequestContext.h"
#include "server/storage/Database.h"

namespace server {

bool Records::UserExists(Database& db, const std::string& userId) {
  // A missing id is turned away without a query.
  if (userId.empty()) return false;
  Statement st = db.Prepare("SELECT 1 FROM users WHERE id = ?1");
  st.Bind(1, userId);
  return st.Step();
}

std::optional<std::string> Records::UserDatum(const RequestContext& ctx, const std::string& userId) {
  // An address in `email_typed` takes precedence, and `email` is used where that column is NULL.
  // The reads below go in the order of the JSON keys, not of these columns.
  Statement st = ctx.db.Prepare(
      "SELECT id, firstname, surname, birthdate, gender, phone_number, COALESCE(email_typed, email), profile_photo, "
      "address, profession, "
      "relationship_status, created_at FROM users WHERE id = ?1");
  st.Bind(1, userId);
  // No such user gives an empty result rather than an object with blank members.
  if (!st.Step()) return std::nullopt;
  platform::json::JsonWriter user;
  user.BeginObject();
  user.Key("address").String(st.Text(8));
  user.Key("birthdate").String(st.Text(3));
  user.Key("created_at").String(st.Text(11));
  user.Key("email").String(st.Text(6));
  user.Key("firstname").String(st.Text(1));
  user.Key("gender").String(st.Text(4));
  user.Key("id").String(st.Text(0));
  user.Key("password").String("");
  user.Key("phone_number").String(st.Text(5));
  user.Key("profession").String(st.Text(9));
  user.Key("profile_photo").String(ctx.PictureUrl(st.Text(7)));
  user.Key("relationship_status").String(st.Text(10));
  user.Key("surname").String(st.Text(2));
  user.EndObject();
  return user.Text();
}

UserTotals Records::Totals(Database& db, const std::string& userId) {
  // Seven independent subqueries give one row even for a user without check-ins. SUM over no rows
  // is NULL, hence its COALESCE, while COUNT gives 0 by itself. Three check-ins at two places of
  // one category give 3 check-ins, 2 favourite places and 1 used category.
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

// Writes one complete object, so `out` must stand where a value is expected, such as right after a
// key.
void Records::Category(platform::json::JsonWriter& out, const RequestContext& ctx, const std::string& name,
                       const std::string& darkImage, const std::string& lightImage) {
  out.BeginObject();
  out.Key("category_dark_image").String(ctx.PictureUrl(darkImage));
  out.Key("category_light_image").String(ctx.PictureUrl(lightImage));
  out.Key("category_name").String(name);
  out.EndObject();
}

}  // namespace server
