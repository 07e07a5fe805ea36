/*
 * Records check-ins at places and collectibles, and lists a user's past ones with their totals. A
 * check-in passes from form checks to finding the target, then to the booking and distance tests,
 * and finally to a transaction that tests travel speed, works out the points and writes the rows.
 * The cheaper refusals come before the user's lock is taken; whatever depends on the user's
 * earlier check-ins is decided under it or by the unique index. The points stored with a check-in
 * are what later allowance sums read, and the history returns them as well.
 */
#include "server/endpoints/CheckinService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/json/JsonWriter.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/Records.h"
#include "server/endpoints/RequestContext.h"
#include "server/geo/GeoMath.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"

namespace server {
namespace {

// Counted in bytes, not characters.
constexpr size_t kMaxClientText = 32;

// The kind follows from which form field was filled: qr, place_id for a collectable, or
// google_place_id for a calendar entry. It decides the table searched, the column the id is stored
// in and the wording of refusals.
enum class Kind { kQr, kCollectable, kCalendar };

// `id` is a places id for the QR and calendar kinds but a collectibles id for kCollectable, so it
// must be read together with `kind`.
struct Target {
  Kind kind;
  int64_t id = 0;
  std::string name;
  double lat = 0;
  double lng = 0;
  int64_t reward = 0;
  bool mapPlace = false;  // registered from the map search by some user, not curated
};

// QR codes are matched as text, the other two kinds by number, and a key that is not a number ends
// the search before any query. The three queries return the same six columns in the same order, so
// one return statement can read them all; a new column has to be added to each.
std::optional<Target> FindTarget(Database& db, Kind kind, const std::string& key) {
  std::optional<int64_t> numericId;
  if (kind != Kind::kQr) {
    numericId = FormInput::ParseInteger(key);
    if (!numericId) return std::nullopt;
  }
  const char* sql =
      kind == Kind::kQr
          ? "SELECT p.id, p.name, p.lat, p.lng, p.reward_point, CASE WHEN p.place_type = 'google' THEN 1 ELSE 0 END"
            " FROM qr_codes q JOIN places p ON p.id = q.place_id WHERE q.code = ?1"
      : kind == Kind::kCollectable
          ? "SELECT id, name, lat, lng, reward_point, 0 FROM collectibles WHERE id = ?1"
          : "SELECT id, name, lat, lng, reward_point, CASE WHEN place_type = 'google' THEN 1 ELSE 0 END"
            " FROM places WHERE id = ?1";
  Statement st = db.Prepare(sql);
  if (kind == Kind::kQr) {
    st.Bind(1, key);
  } else {
    // numericId holds a value here, because the kinds that reach this branch have returned above
    // if parsing failed.
    st.Bind(1, *numericId);
  }
  if (!st.Step()) return std::nullopt;
  return Target{kind, st.Int(0), st.Text(1), st.Real(2), st.Real(3), st.Int(4), st.Int(5) != 0};
}

// Whether the user holds a booking at the place whose slot covers `nowMinutes` (local
// minutes, as slots are stored).
bool HoldsSlotNow(Database& db, const std::string& userId, int64_t placeId, int64_t nowMinutes) {
  // The margin widens the slot at both ends, and the limits themselves count. With a margin of M
  // minutes, a slot 600-660 is accepted from minute 600 - M up to and including 660 + M.
  Statement st = db.Prepare(
      "SELECT 1 FROM orders WHERE user_id = ?1 AND place_id = ?2 AND slot_start <= ?3 + ?4 AND slot_end >= ?3 - ?4"
      " LIMIT 1");
  st.Bind(1, userId).Bind(2, placeId).Bind(3, nowMinutes).Bind(4, CheckinService::kSlotMarginMinutes);
  return st.Step();
}

// The refusal for a check-in farther from the user's previous one than a person can travel
// in the time between, or nothing.
std::optional<std::string> TooFastSinceLast(Database& db, const std::string& userId, double lat, double lng,
                                            int64_t nowEpoch) {
  // Rows without an epoch cannot be timed and are passed over. The id settles the order of two
  // check-ins made within the same second.
  Statement st = db.Prepare(
      "SELECT lat, lng, checked_epoch FROM checkins WHERE user_id = ?1 AND checked_epoch IS NOT NULL"
      " ORDER BY checked_epoch DESC, id DESC LIMIT 1");
  st.Bind(1, userId);
  // A first check-in has nothing to be compared with, so it is not held back.
  if (!st.Step()) return std::nullopt;
  const double metres = HaversineMetres(st.Real(0), st.Real(1), lat, lng);
  // The time between the two, whichever came first: a clock set back must not make a trip
  // look instant.
  const double hours = static_cast<double>(std::llabs(nowEpoch - st.Int(2))) / 3600.0;
  // The reachable distance grows with time, and the slack is added on top. After 1800 seconds it
  // is half of the hourly distance plus the slack; at zero seconds the slack alone remains, so two
  // nearby check-ins in quick succession still pass.
  if (metres <= CheckinService::kMaxTravelKmPerHour * 1000.0 * hours + CheckinService::kTravelSlackMetres)
    return std::nullopt;
  // Rounded for the message only; the decision above uses the exact values.
  const auto minutes = static_cast<long long>(std::lround(hours * 60));
  const auto km = static_cast<long long>(std::lround(metres / 1000));
  return ApiReply::Refuse("Your last check-in was " + std::to_string(km) + " km from here " + std::to_string(minutes) +
                          " min ago: nobody travels that fast (over " +
                          std::to_string(static_cast<int>(CheckinService::kMaxTravelKmPerHour)) +
                          " km/h), so this check-in is refused");
}

// What a check-in at `target` earns today: a place registered from the map search earns only
// what is left of the day's allowance for such places, since anyone can make one anywhere.
int64_t EarnedPoints(Database& db, const Target& target, const std::string& userId, const std::string& day,
                     int64_t allowance) {
  // Curated places and collectibles pay their full reward and do not draw on the allowance.
  if (!target.mapPlace) return target.reward;
  if (allowance <= 0) return 0;
  // The inner join drops collectible check-ins, which have no place_id, and the type filter drops
  // curated places. The sum is therefore what map places alone have paid this user on that day.
  Statement st = db.Prepare(
      "SELECT COALESCE(SUM(c.reward_point), 0) FROM checkins c JOIN places p ON p.id = c.place_id"
      " WHERE c.user_id = ?1 AND c.day = ?2 AND p.place_type = 'google'");
  st.Bind(1, userId).Bind(2, day);
  // If the sum cannot be read, the whole allowance counts as spent and the check-in earns nothing.
  // Otherwise the remainder is paid up to the reward: with an allowance of 50, 40 already earned
  // and a reward of 20, the result is 10; with 60 earned it is 0, not -10.
  const int64_t earned = st.Step() ? st.Int(0) : allowance;
  return std::clamp<int64_t>(allowance - earned, 0, target.reward);
}

// Cutting by bytes can split a multi-byte character, so validity is tested after the cut and text
// that is no longer valid is replaced by an empty string. The result is stored for reference; the
// day that counts comes from the server's clock.
std::string ClientText(const FormInput& form, const char* name) {
  std::string text = form.Trimmed(name);
  if (text.size() > kMaxClientText) text.resize(kMaxClientText);
  return FormInput::IsValidUtf8(text) ? text : std::string();
}

}  // namespace

std::string CheckinService::Checkin(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, userId)) return ApiReply::Refuse("Unknown user, please log in again");
  std::string qr = form.Trimmed("qr");
  std::string collectibleId = form.Trimmed("place_id");
  std::string calendarPlaceId = form.Trimmed("google_place_id");
  // Exactly one target may be named, because a check-in row refers to either a place or a
  // collectible and the choice of kind below relies on a single filled field.
  int given = (qr.empty() ? 0 : 1) + (collectibleId.empty() ? 0 : 1) + (calendarPlaceId.empty() ? 0 : 1);
  if (given == 0) return ApiReply::Refuse("Nothing to check in at: no QR code, collectable or place was sent");
  if (given > 1) return ApiReply::Refuse("Send only one of qr, place_id or google_place_id");

  auto lat = FormInput::ParseDecimal(form.Get("lattitude").value_or(""));
  auto lng = FormInput::ParseDecimal(form.Get("longitude").value_or(""));
  if (!lat || !lng || !ValidLatitude(*lat) || !ValidLongitude(*lng)) {
    return ApiReply::Refuse("Your position is not known yet, please try again in a moment");
  }
  auto radius = FormInput::ParseDecimal(form.Get("radius").value_or(""));
  if (!radius || *radius <= 0) return ApiReply::Refuse("Please give a radius in metres");
  // The phone may ask for a smaller circle than the server's maximum but not a larger one: a
  // bigger radius is cut to kMaxCheckinRadiusMetres.
  double allowed = std::min(*radius, kMaxCheckinRadiusMetres);

  Kind kind = !qr.empty() ? Kind::kQr : !collectibleId.empty() ? Kind::kCollectable : Kind::kCalendar;
  const std::string& key = kind == Kind::kQr ? qr : kind == Kind::kCollectable ? collectibleId : calendarPlaceId;
  auto target = FindTarget(ctx.db, kind, key);
  if (!target) {
    return ApiReply::Refuse(kind == Kind::kQr            ? "This QR code does not belong to any place"
                            : kind == Kind::kCollectable ? "Unknown collectable"
                                                         : "Unknown place");
  }
  // A place's id and position are public (search answers carry them), so an entry's place
  // counts only where this user booked the hour that is running now; QR places are reached
  // through their code and collectibles through their own id, never this way.
  if (kind == Kind::kCalendar && !HoldsSlotNow(ctx.db, userId, target->id, MinutesSinceEpoch(ToLocal(ctx.now)))) {
    return ApiReply::Refuse("You can check in at " + target->name +
                            " from your calendar only during the time slot you booked there");
  }
  double distance = HaversineMetres(*lat, *lng, target->lat, target->lng);
  // A distance exactly equal to the limit is accepted. The message rounds both numbers to whole
  // metres, so they can look equal in a refusal.
  if (distance > allowed) {
    return ApiReply::Refuse("You are too far from " + target->name + " to check in (" +
                            std::to_string(static_cast<long long>(std::lround(distance))) + " m away, at most " +
                            std::to_string(static_cast<long long>(std::lround(allowed))) + " m)");
  }

  // Day, stamp and epoch all derive from ctx.now, so one check-in cannot have its day and time
  // taken from two different moments around midnight.
  CivilDateTime local = ToLocal(ctx.now);
  std::string day = FormatDate(local);
  std::string stamp = FormatDateTime(local);
  const char* kindText = kind == Kind::kQr ? "qr" : kind == Kind::kCollectable ? "collectable" : "calendar";

  // Shared by the early look-up and the failed insert, so a repeat gets the same answer whichever
  // of them notices it.
  auto alreadyToday = [&] {
    return ApiReply::Refuse(kind == Kind::kCollectable ? "You have already collected " + target->name + " today"
                                                       : "You have already checked in at " + target->name + " today");
  };
  {
    // Repeats are refused without queueing for the write lock; the unique index still decides
    // when two arrive at once.
    Statement seen = ctx.db.Prepare(
        kind == Kind::kCollectable ? "SELECT 1 FROM checkins WHERE user_id = ?1 AND collectible_id = ?2 AND day = ?3"
                                   : "SELECT 1 FROM checkins WHERE user_id = ?1 AND place_id = ?2 AND day = ?3");
    seen.Bind(1, userId).Bind(2, target->id).Bind(3, day);
    if (seen.Step()) return alreadyToday();
  }
  const int64_t nowEpoch = std::chrono::duration_cast<std::chrono::seconds>(ctx.now.time_since_epoch()).count();
  // One user's check-ins queue on one lock: the day's repeat and the travel speed are read
  // under it, on every server process.
  Transaction tx(ctx.db, "user:" + userId);
  if (!tx.Ok()) return ApiReply::Refuse("The check-in could not be recorded, please try again");
  // Read under the write lock, so two check-ins sent at once cannot both pass.
  if (auto refusal = TooFastSinceLast(ctx.db, userId, *lat, *lng, nowEpoch)) return *refusal;
  // This has to be read under the lock: two check-ins at different map places could otherwise both
  // see the same remaining allowance and both be paid from it.
  const int64_t reward = EarnedPoints(ctx.db, *target, userId, day, ctx.limits.mapPlacePointsPerDay);
  Statement insert = ctx.db.Prepare(
      "INSERT INTO checkins (user_id, place_id, collectible_id, kind, day, checked_at, lat, lng, reward_point, "
      "client_date, client_time, checked_epoch) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  insert.Bind(1, userId);
  // One of the two id columns is set and the other is NULL. The history query depends on this to
  // tell which table an entry belongs to.
  if (kind == Kind::kCollectable) {
    insert.BindNull(2).Bind(3, target->id);
  } else {
    insert.Bind(2, target->id).BindNull(3);
  }
  insert.Bind(4, kindText).Bind(5, day).Bind(6, stamp).Bind(7, *lat).Bind(8, *lng).Bind(9, reward);
  insert.Bind(10, ClientText(form, "current_date")).Bind(11, ClientText(form, "current_time")).Bind(12, nowEpoch);
  if (!insert.Run()) {
    // A constraint failure is taken as the day's repeat, the case where another request got in
    // after the early look-up. Other failures get the general message.
    if (insert.ConstraintViolated()) return alreadyToday();
    return ApiReply::Refuse("The check-in could not be recorded, please try again");
  }
  bool ok = true;
  if (kind == Kind::kCollectable) {
    // The first collection inserts times 1 with both stamps equal. Later ones add 1 and move
    // last_at, leaving first_at as it was.
    Statement collect = ctx.db.Prepare(
        "INSERT INTO collected (user_id, collectible_id, times, first_at, last_at) VALUES (?1, ?2, 1, ?3, ?3) "
        "ON CONFLICT (user_id, collectible_id) DO UPDATE SET times = collected.times + 1, last_at = excluded.last_at");
    collect.Bind(1, userId).Bind(2, target->id).Bind(3, stamp);
    ok = collect.Run();
  } else {
    // QR check-ins come through here too, so scanning a place's code also marks the user's
    // bookings there for that date as visited.
    Statement visit =
        ctx.db.Prepare("UPDATE orders SET status = 'visited' WHERE user_id = ?1 AND place_id = ?2 AND date = ?3");
    visit.Bind(1, userId).Bind(2, target->id).Bind(3, day);
    ok = visit.Run();
  }
  // The check-in row and its companion update stand or fall together, and points are announced
  // only once the commit has succeeded.
  if (!ok || !tx.Commit()) return ApiReply::Refuse("The check-in could not be recorded, please try again");
  std::string points = std::to_string(reward) + " reward points";
  if (kind == Kind::kCollectable) return ApiReply::Accept("You collected " + target->name + ": " + points);
  return ApiReply::Accept("Checked in at " + target->name + ": " + points);
}

std::string CheckinService::History(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, userId)) return ApiReply::Refuse("Unknown user, please log in again");
  auto start = FormInput::ParseInteger(form.Get("start").value_or(""));
  auto end = FormInput::ParseInteger(form.Get("end").value_or(""));
  if (!start || !end || *start < 0 || *end < *start) {
    return ApiReply::Refuse("Please give the range as start and end positions, start not after end");
  }
  // Both positions are inclusive: start 0 and end 19 ask for 20 rows, and start 20 with end 20 for
  // one. Longer ranges are shortened to kMaxHistoryPage without a refusal.
  int64_t count = std::min(*end - *start + 1, kMaxHistoryPage);

  // Either p or k is filled, so COALESCE takes the name, pictures and position from whichever one
  // matched. A collectible has no category of its own here and borrows that of the place it
  // belongs to, through kp.
  Statement st = ctx.db.Prepare(
      "SELECT c.id, COALESCE(p.name, k.name, ''), COALESCE(p.dark_image, k.dark_image, ''),"
      " COALESCE(p.light_image, k.light_image, ''), c.reward_point, c.checked_at, c.kind,"
      " COALESCE(p.lat, k.lat), COALESCE(p.lng, k.lng), COALESCE(cat.name, ''), COALESCE(cat.dark_image, ''),"
      " COALESCE(cat.light_image, '')"
      " FROM checkins c"
      " LEFT JOIN places p ON p.id = c.place_id"
      " LEFT JOIN collectibles k ON k.id = c.collectible_id"
      " LEFT JOIN places kp ON kp.id = k.place_id"
      " LEFT JOIN categories cat ON cat.id = COALESCE(p.category_id, kp.category_id)"
      " WHERE c.user_id = ?1 ORDER BY c.checked_at DESC, c.id DESC LIMIT ?2 OFFSET ?3");
  st.Bind(1, userId).Bind(2, count).Bind(3, *start);
  // Both lists come from the one read of the rows: the map's as its own text, put in its place
  // once the check-ins' list, which comes before it, is written.
  platform::json::JsonWriter mapData;
  mapData.BeginArray();
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("checkin_data").BeginArray();
  std::size_t found = 0;
  while (st.Step()) {
    ++found;
    std::string id = std::to_string(st.Int(0));
    mapData.BeginObject();
    mapData.Key("id").String(id);
    // A missing position is sent as empty text, since reading the NULL as a number could pass for
    // a real coordinate.
    mapData.Key("lattitude").String(st.IsNull(7) ? std::string() : ApiReply::Coordinate(st.Real(7)));
    mapData.Key("longitude").String(st.IsNull(8) ? std::string() : ApiReply::Coordinate(st.Real(8)));
    mapData.Key("name").String(st.Text(1));
    mapData.EndObject();
    reply.BeginObject();
    reply.Key("category");
    Records::Category(reply, ctx, st.Text(9), st.Text(10), st.Text(11));
    reply.Key("dark_image").String(ctx.PictureUrl(st.Text(2)));
    reply.Key("date").String(st.Text(5));
    reply.Key("id").String(id);
    reply.Key("light_image").String(ctx.PictureUrl(st.Text(3)));
    reply.Key("name").String(st.Text(1));
    reply.Key("reward").String(std::to_string(st.Int(4)));
    reply.Key("type").String(st.Text(6));
    reply.EndObject();
  }
  // A failed read drops both half-written lists, so an error is not mistaken for the end of the
  // history.
  if (st.Failed()) return ApiReply::Refuse("The check-ins could not be read, please try again");
  mapData.EndArray();
  reply.EndArray();
  // The totals are asked for by user alone, so they do not change with the page requested.
  UserTotals totals = Records::Totals(ctx.db, userId);
  // Raw puts the text in unchanged, so mapData's array has to be closed before this point for the
  // answer to be valid JSON.
  reply.Key("map_data").Raw(mapData.Text());
  ApiReply::Status(reply, true, found == 0 ? "No more check-ins" : std::to_string(found) + " check-ins");
  // Some totals go out as JSON numbers and others as strings. The types are part of what a client
  // reads, so they should not be evened out casually.
  reply.Key("total_category").Int(totals.totalCategories);
  reply.Key("total_checkin").Int(totals.checkins);
  reply.Key("total_collectable").Int(totals.totalCollectables);
  reply.Key("total_fav_place").String(std::to_string(totals.favouritePlaces));
  reply.Key("total_rewardpoint").String(std::to_string(totals.rewardPoints));
  reply.Key("used_category").Int(totals.usedCategories);
  reply.Key("used_collectable").Int(totals.usedCollectables);
  reply.EndObject();
  return reply.Text();
}

}  // namespace server
