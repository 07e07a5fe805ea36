#pragma once
// The crowd the load benchmarks play: phone accounts put straight into the server's database
// (hashing passwords is not what they measure), the demo's QR places and collectibles for
// the phones to visit, and the phones themselves.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/json/JsonValue.h"
#include "server/accounts/Crypto.h"
#include "server/core/ServerOptions.h"
#include "server/storage/Database.h"

namespace bench {

struct Spot {
  int64_t id = 0;
  double lat = 0, lng = 0;
  std::string qr;  // empty for a collectible
};

struct PhoneCrowd {
  std::vector<std::string> users;  // their ids, "phone<N>@load.test" each
  std::vector<Spot> places, collectibles;
};

// Adds `phones` accounts to the database at `location` and reads the places back; a failure
// when the database refuses, or the demo seed left nothing to visit.
inline platform::Result<PhoneCrowd> MakePhoneCrowd(const std::string& location, int phones) {
  server::Database db;
  if (auto opened = db.Open(location); !opened) return platform::Failure(opened.error());
  PhoneCrowd crowd;
  const auto hash = server::Crypto::HashPassword("phone-password");
  server::Transaction tx(db);
  server::Statement insert = db.Prepare(
      "INSERT INTO users (id, email, password_hash, created_at, updated_at) VALUES (?1, ?2, ?3, 'now', 'now')");
  for (int i = 0; i < phones; ++i) {
    crowd.users.push_back(server::Crypto::RandomHex(16));
    insert.Reset();
    insert.Bind(1, crowd.users.back()).Bind(2, "phone" + std::to_string(i) + "@load.test").Bind(3, *hash);
    if (!insert.Run()) {
      return platform::Failure("cannot add the phones' accounts: " + insert.Error());
    }
  }
  if (!tx.Commit()) {
    return platform::Failure("cannot add the phones' accounts: " + tx.Error());
  }
  server::Statement st =
      db.Prepare("SELECT p.id, p.lat, p.lng, q.code FROM places p JOIN qr_codes q ON q.place_id = p.id");
  while (st.Step()) crowd.places.push_back({st.Int(0), st.Real(1), st.Real(2), st.Text(3)});
  server::Statement ks = db.Prepare("SELECT id, lat, lng FROM collectibles");
  while (ks.Step()) crowd.collectibles.push_back({ks.Int(0), ks.Real(1), ks.Real(2), ""});
  if (crowd.places.empty() || crowd.collectibles.empty()) {
    return platform::Failure("the demo seed left no places or collectibles");
  }
  return crowd;
}

namespace phones_detail {
struct PhoneResult {
  std::vector<double> latencyMicros;
  std::map<std::string, std::vector<double>> byEndpoint;  // the same latencies per endpoint
  long errors = 0;
  std::vector<std::tuple<std::string, std::string, std::string>> accepted;  // user, kind, id
  std::string firstError;
};
}  // namespace phones_detail

// Five decimals, as the app writes a position.
inline std::string Fixed(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", value);
  return buf;
}

// A form body, each name and value encoded.
inline std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

// What the phones did: every request's latency (sorted), the same per endpoint (sorted), the
// answers that were not what the app expects, and the check-ins the server accepted.
struct PhonesPlayed {
  double seconds = 0;
  std::vector<double> all;
  std::map<std::string, std::vector<double>> byEndpoint;
  long errors = 0;
  std::set<std::tuple<std::string, std::string, std::string>> accepted;  // user, kind, id
  size_t acceptedCount = 0;
  std::string firstError;
};

// The q-quantile of sorted values, 0 when there are none.
inline double Quantile(const std::vector<double>& sorted, double q) {
  return sorted.empty()
             ? 0.0
             : sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
}

// Every phone of the crowd on a keep-alive connection of its own, in the app's rhythm
// compressed to back-to-back calls (check-around on the map and in the camera view, a search,
// a check-in) until `seconds` have passed.
inline PhonesPlayed PlayPhones(int port, const PhoneCrowd& crowd, int seconds) {
  using Clock = std::chrono::steady_clock;
  using phones_detail::PhoneResult;
  const std::vector<std::string>& users = crowd.users;
  const std::vector<Spot>& places = crowd.places;
  const std::vector<Spot>& collectibles = crowd.collectibles;
  const std::vector<std::string> searches = {"Temple", "Pyramid", "Museum", "Mosque", "Khan", "Tower", "Citadel"};
  const std::string token = server::kDefaultToken;
  const int phones = static_cast<int>(users.size());
  std::vector<PhoneResult> results(static_cast<size_t>(phones));
  std::atomic<bool> go{false};
  auto deadline = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(500);
  std::vector<std::thread> threads;
  for (int p = 0; p < phones; ++p) {
    threads.emplace_back([&, p] {
      PhoneResult& r = results[static_cast<size_t>(p)];
      const std::string& user = users[static_cast<size_t>(p)];
      std::mt19937 rng(static_cast<unsigned>(p) * 7919u + 1u);
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_connection_timeout(10);
      client.set_read_timeout(30);
      while (!go.load()) std::this_thread::yield();
      auto call = [&](const char* file, const std::vector<std::pair<std::string, std::string>>& fields, auto&& check) {
        auto start = Clock::now();
        auto res = client.Post(std::string("/api/") + file, Encode(fields), "application/x-www-form-urlencoded");
        double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        r.latencyMicros.push_back(micros);
        r.byEndpoint[file].push_back(micros);
        std::string problem;
        if (!res) {
          problem = std::string(file) + ": " + httplib::to_string(res.error());
        } else if (res->status != 200) {
          problem = std::string(file) + ": HTTP " + std::to_string(res->status);
        } else {
          bool expected = false;
          const auto parsed = platform::json::JsonValue::Parse(
              res->body, [&](const platform::json::JsonValue& json) { expected = check(json); });
          if (!parsed || !expected) problem = std::string(file) + ": " + res->body.substr(0, 200);
        }
        if (!problem.empty()) {
          ++r.errors;
          if (r.firstError.empty()) r.firstError = problem;
        }
      };
      long cycle = 0;
      while (Clock::now() < deadline) {
        const Spot& place = places[rng() % places.size()];
        // The map screen's and the camera view's check-arounds: longitude in "lattitude".
        for (const char* type : {"QR", "AR"}) {
          call("getplacebyname.php",
               {{"user_id", user},
                {"token", token},
                {"sortby", "collectable"},
                {"lattitude", Fixed(place.lng)},
                {"longitude", Fixed(place.lat)},
                {"radius", "100"},
                {"collectable_Type", type}},
               [](const platform::json::JsonValue& j) { return j["status_code"] == "1" && j["data"].Size() > 0; });
        }
        call("getplacebyname.php",
             {{"user_id", user}, {"token", token}, {"sortby", "category"}, {"name", searches[rng() % searches.size()]}},
             [](const platform::json::JsonValue& j) { return j["status_code"] == "1"; });
        const Spot& target = (cycle % 3 == 2) ? collectibles[rng() % collectibles.size()] : place;
        bool collectible = cycle % 3 == 2;
        call("checkin.php",
             {{"token", token},
              {"qr", collectible ? "" : target.qr},
              {"user_id", user},
              {"place_id", collectible ? std::to_string(target.id) : ""},
              {"lattitude", Fixed(target.lat)},
              {"longitude", Fixed(target.lng)},
              {"radius", "100"},
              {"google_place_id", ""},
              {"current_date", "2030-01-01"},
              {"current_time", "10:00:00"}},
             [&](const platform::json::JsonValue& j) {
               if (j["status_code"] == "1") {
                 r.accepted.emplace_back(user, collectible ? "collectable" : "qr", std::to_string(target.id));
                 return true;
               }
               // Phones jump across the country faster than anyone travels, so most of their
               // check-ins end in that refusal, which is read under the write lock all the same.
               const std::string_view message = j["message"].String().value_or("");
               return message.find("already") != std::string::npos ||
                      message.find("nobody travels that fast") != std::string::npos;
             });
        ++cycle;
      }
    });
  }
  auto start = Clock::now();
  go.store(true);
  for (auto& t : threads) t.join();
  PhonesPlayed played;
  played.seconds = std::chrono::duration<double>(Clock::now() - start).count();

  for (const PhoneResult& r : results) {
    played.all.insert(played.all.end(), r.latencyMicros.begin(), r.latencyMicros.end());
    for (const auto& [file, micros] : r.byEndpoint) {
      played.byEndpoint[file].insert(played.byEndpoint[file].end(), micros.begin(), micros.end());
    }
    played.errors += r.errors;
    played.acceptedCount += r.accepted.size();
    played.accepted.insert(r.accepted.begin(), r.accepted.end());
    if (played.firstError.empty()) played.firstError = r.firstError;
  }
  std::sort(played.all.begin(), played.all.end());
  for (auto& [file, micros] : played.byEndpoint) std::sort(micros.begin(), micros.end());
  return played;
}

// The phones' rate, their latencies and their errors, on standard output.
inline void PrintPhones(const PhonesPlayed& played) {
  const std::vector<double>& all = played.all;
  std::printf("phones %zu requests in %.1f s, %.0f requests/s\n", all.size(), played.seconds,
              static_cast<double>(all.size()) / played.seconds);
  std::printf("latency p50 %.0f us, p99 %.0f us, max %.0f us\n", Quantile(all, 0.5), Quantile(all, 0.99),
              all.empty() ? 0.0 : all.back());
  // Per endpoint: a tail that only the writing endpoint shows points at the write lock, one
  // that every endpoint shares points at the machine (threads waiting for a core).
  for (const auto& [file, micros] : played.byEndpoint) {
    std::printf("  %-20s %7zu requests, p50 %7.0f us, p99 %8.0f us\n", file.c_str(), micros.size(),
                Quantile(micros, 0.5), Quantile(micros, 0.99));
  }
  std::printf("errors %ld%s%s\n", played.errors,
              played.firstError.empty() ? "" : ", first: ", played.firstError.c_str());
}

struct StoredCheckins {
  long stored = 0;   // rows in the table
  long missing = 0;  // accepted, yet not there
};

// Every accepted check-in must be stored, and nothing else; printed and returned.
inline StoredCheckins CheckStored(const std::string& location, const PhonesPlayed& played) {
  StoredCheckins result;
  server::Database db;
  // Unopened, it counts every accepted check-in as missing, which is what the figure should say.
  if (auto opened = db.Open(location); !opened)
    std::fprintf(stderr, "cannot read the check-ins: %s\n", opened.error().c_str());
  {
    server::Statement st = db.Prepare("SELECT COUNT(*) FROM checkins");
    if (st.Step()) result.stored = st.Int(0);
  }
  for (const auto& [user, kind, id] : played.accepted) {
    server::Statement st =
        db.Prepare(kind == "qr" ? "SELECT 1 FROM checkins WHERE user_id = ?1 AND place_id = ?2"
                                : "SELECT 1 FROM checkins WHERE user_id = ?1 AND collectible_id = ?2");
    st.Bind(1, user).Bind(2, static_cast<int64_t>(std::stoll(id)));
    if (!st.Step()) ++result.missing;
  }
  std::printf("accepted check-ins %zu (distinct %zu), stored %ld, accepted but missing %ld\n", played.acceptedCount,
              played.accepted.size(), result.stored, result.missing);
  return result;
}

}  // namespace bench
