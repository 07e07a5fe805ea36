#pragma once
// Attempts counted per kind and key (an e-mail and an address, an address alone) in the
// database, so that every server process on one database counts the same attempts.
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

class Database;

class Throttle {
 public:
  // Attempts of `kind` under `key` after `since` (seconds since the epoch): an attempt leaves a
  // window of N seconds exactly N seconds after it was made.
  static std::int64_t Count(Database& db, std::string_view kind, const std::string& key, std::int64_t since);
  // Seconds from `now` until fewer than `limit` attempts lie in the window of `windowSeconds`.
  static std::int64_t SecondsUntilBelow(Database& db, std::string_view kind, const std::string& key, int limit,
                                        std::int64_t now, int windowSeconds);
  // Records one attempt at `now`, and forgets a few attempts older than a day on the way.
  static bool Record(Database& db, std::string_view kind, const std::string& key, std::int64_t now);
  // Forgets every attempt of `kind` under `key` (a login that succeeded).
  static void Forget(Database& db, std::string_view kind, const std::string& key);
};

}  // namespace server
