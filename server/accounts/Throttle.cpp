/*
 * Records attempts in a database table and answers how many lie in a time window and when there
 * will be room again. Both questions use a strict comparison with the window's start, so they
 * agree on its edge.
 */
#include "server/accounts/Throttle.h"

#include <algorithm>

#include "server/storage/Database.h"

namespace server {

namespace {
// No window may be longer than this, because older rows may already be pruned.
constexpr std::int64_t kKeptSeconds = std::int64_t{24} * 3600;
constexpr int kPrunedPerRecord = 64;
}  // namespace

std::int64_t Throttle::Count(Database& db, std::string_view kind, const std::string& key, std::int64_t since) {
  Statement st = db.Prepare("SELECT COUNT(*) FROM attempts WHERE kind = ?1 AND key = ?2 AND at > ?3");
  st.Bind(1, std::string(kind)).Bind(2, key).Bind(3, since);
  return st.Step() ? st.Int(0) : 0;
}

std::int64_t Throttle::SecondsUntilBelow(Database& db, std::string_view kind, const std::string& key, int limit,
                                         std::int64_t now, int windowSeconds) {
  // The limit-th newest attempt in the window has to leave it.
  Statement st =
      db.Prepare("SELECT at FROM attempts WHERE kind = ?1 AND key = ?2 AND at > ?3 ORDER BY at DESC LIMIT 1 OFFSET ?4");
  // With limit 3, a window of 60 and attempts at 50, 70 and 90, offset 2 picks 50; at time 100 the
  // answer is 50 + 60 - 100 = 10. The limit must be at least 1.
  st.Bind(1, std::string(kind)).Bind(2, key).Bind(3, now - windowSeconds).Bind(4, std::int64_t{limit - 1});
  if (!st.Step()) return 0;
  return std::max<std::int64_t>(0, st.Int(0) + windowSeconds - now);
}

bool Throttle::Record(Database& db, std::string_view kind, const std::string& key, std::int64_t now) {
  Statement insert = db.Prepare("INSERT INTO attempts (kind, key, at) VALUES (?1, ?2, ?3)");
  insert.Bind(1, std::string(kind)).Bind(2, key).Bind(3, now);
  const bool ok = insert.Run();
  // Bounded work per request keeps the table to about a day of attempts.
  const std::string rowKey = db.RowKey();
  Statement prune = db.Prepare("DELETE FROM attempts WHERE " + rowKey + " IN (SELECT " + rowKey +
                               " FROM attempts WHERE at < ?1 LIMIT ?2)");
  prune.Bind(1, now - kKeptSeconds).Bind(2, std::int64_t{kPrunedPerRecord});
  // The result is ignored: old rows left behind wait for a later call.
  prune.Run();
  return ok;
}

void Throttle::Forget(Database& db, std::string_view kind, const std::string& key) {
  Statement st = db.Prepare("DELETE FROM attempts WHERE kind = ?1 AND key = ?2");
  st.Bind(1, std::string(kind)).Bind(2, key);
  st.Run();
}

}  // namespace server
