// Many simulated phones on loopback against a server: check-around (the app's minute rhythm
// compressed to back-to-back calls), searches and check-ins. Prints requests per second,
// latency percentiles and errors, then checks that every accepted check-in is in the
// database, and then the check-around's p99 at a steady 1,000 requests a second. The phones
// run in a process of their own, so the server's peak memory is its own.
// Usage: wm_bench_server_load [phones] [seconds] [workers] [io-threads]
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/server/PhoneCrowd.h"
#include "bench/support/Figures.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/WaymarkServer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PhoneResult {
  std::vector<double> latencyMicros;
  std::map<std::string, std::vector<double>> byEndpoint;  // the same latencies per endpoint
  long errors = 0;
  std::vector<std::tuple<std::string, std::string, std::string>> accepted;  // user, kind, id
  std::string firstError;
};

std::string Fixed(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5f", value);
  return buf;
}

// Kibibytes of the process's memory in /proc/self/status: "VmRSS:" now, "VmHWM:" its peak.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

std::string Encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += "&";
    body += httplib::detail::encode_query_param(name) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

// The phones, in a process of their own so that the server's memory is its own: they make
// their accounts, run until the deadline, then check the stored check-ins. 0 when all is well.
// The server at a steady 1,000 check-arounds a second, open loop: each request has its time
// in the schedule, and its latency counts from then, so a request held up behind a slow one
// is not forgiven the wait. The p99 of that, in microseconds.
double PacedCheckAroundP99(int port, const std::string& user, const std::vector<bench::Spot>& places, int seconds) {
  constexpr int kRate = 1000;
  constexpr int kSenders = 16;
  const auto start = Clock::now() + std::chrono::milliseconds(100);
  const long total = static_cast<long>(kRate) * seconds;
  std::vector<std::vector<double>> latencies(kSenders);
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30);
      for (long k = t; k < total; k += kSenders) {
        const auto due = start + std::chrono::microseconds(k * 1000000 / kRate);
        std::this_thread::sleep_until(due);
        const bench::Spot& place = places[static_cast<size_t>(k) % places.size()];
        auto res = client.Post("/api/getplacebyname.php",
                               Encode({{"user_id", user},
                                       {"token", server::kDefaultToken},
                                       {"sortby", "collectable"},
                                       {"lattitude", Fixed(place.lng)},
                                       {"longitude", Fixed(place.lat)},
                                       {"radius", "100"},
                                       {"collectable_Type", "QR"}}),
                               "application/x-www-form-urlencoded");
        const double micros = std::chrono::duration<double, std::micro>(Clock::now() - due).count();
        latencies[static_cast<size_t>(t)].push_back(res && res->status == 200 ? micros : INFINITY);
      }
    });
  }
  for (auto& s : senders) s.join();
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  if (all.empty()) return NAN;
  std::sort(all.begin(), all.end());
  return all[std::min(all.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(all.size())))];
}

int RunPhones(int port, const std::string& dbPath, int phones, int seconds) {
  std::string error;
  const auto crowd = bench::MakePhoneCrowd(dbPath, phones, error);
  if (!crowd) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string>& users = crowd->users;
  const std::vector<bench::Spot>& places = crowd->places;
  const std::vector<bench::Spot>& collectibles = crowd->collectibles;

  const std::vector<std::string> searches = {"Temple", "Pyramid", "Museum", "Mosque", "Khan", "Tower", "Citadel"};
  const std::string token = server::kDefaultToken;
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
        auto res =
            client.Post((std::string("/api/") + file).c_str(), Encode(fields), "application/x-www-form-urlencoded");
        double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        r.latencyMicros.push_back(micros);
        r.byEndpoint[file].push_back(micros);
        std::string problem;
        if (!res) {
          problem = std::string(file) + ": " + httplib::to_string(res.error());
        } else if (res->status != 200) {
          problem = std::string(file) + ": HTTP " + std::to_string(res->status);
        } else {
          auto json = nlohmann::json::parse(res->body, nullptr, false);
          if (json.is_discarded() || !check(json)) problem = std::string(file) + ": " + res->body.substr(0, 200);
        }
        if (!problem.empty()) {
          ++r.errors;
          if (r.firstError.empty()) r.firstError = problem;
        }
      };
      long cycle = 0;
      while (Clock::now() < deadline) {
        const bench::Spot& place = places[rng() % places.size()];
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
               [](const nlohmann::json& j) { return j.value("status_code", "") == "1" && !j["data"].empty(); });
        }
        call("getplacebyname.php",
             {{"user_id", user}, {"token", token}, {"sortby", "category"}, {"name", searches[rng() % searches.size()]}},
             [](const nlohmann::json& j) { return j.value("status_code", "") == "1"; });
        const bench::Spot& target = (cycle % 3 == 2) ? collectibles[rng() % collectibles.size()] : place;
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
             [&](const nlohmann::json& j) {
               if (j.value("status_code", "") == "1") {
                 r.accepted.emplace_back(user, collectible ? "collectable" : "qr", std::to_string(target.id));
                 return true;
               }
               // Phones jump across the country faster than anyone travels, so most of their
               // check-ins end in that refusal, which is read under the write lock all the same.
               const std::string message = j.value("message", "");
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
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  std::map<std::string, std::vector<double>> byEndpoint;
  long errors = 0;
  std::set<std::tuple<std::string, std::string, std::string>> accepted;
  size_t acceptedCount = 0;
  std::string firstError;
  for (const PhoneResult& r : results) {
    all.insert(all.end(), r.latencyMicros.begin(), r.latencyMicros.end());
    for (const auto& [file, micros] : r.byEndpoint) {
      byEndpoint[file].insert(byEndpoint[file].end(), micros.begin(), micros.end());
    }
    errors += r.errors;
    acceptedCount += r.accepted.size();
    accepted.insert(r.accepted.begin(), r.accepted.end());
    if (firstError.empty()) firstError = r.firstError;
  }
  auto pctOf = [](std::vector<double>& v, double q) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
  };
  std::sort(all.begin(), all.end());
  auto pct = [&](double q) { return pctOf(all, q); };
  std::printf("phones %d, %.1f s: %zu requests, %.0f requests/s\n", phones, elapsed, all.size(), all.size() / elapsed);
  std::printf("latency p50 %.0f us, p99 %.0f us, max %.0f us\n", pct(0.50), pct(0.99), all.empty() ? 0.0 : all.back());
  // Per endpoint: a tail that only the writing endpoint shows points at the write lock, one
  // that every endpoint shares points at the machine (threads waiting for a core).
  for (auto& [file, micros] : byEndpoint) {
    std::sort(micros.begin(), micros.end());
    std::printf("  %-20s %7zu requests, p50 %7.0f us, p99 %8.0f us\n", file.c_str(), micros.size(), pctOf(micros, 0.5),
                pctOf(micros, 0.99));
  }
  std::printf("errors %ld%s%s\n", errors, firstError.empty() ? "" : ", first: ", firstError.c_str());

  // Every accepted check-in must be stored, and nothing else.
  server::Database db;
  db.Open(dbPath);
  long stored = 0, missing = 0;
  {
    server::Statement st = db.Prepare("SELECT COUNT(*) FROM checkins");
    if (st.Step()) stored = st.Int(0);
  }
  for (const auto& [user, kind, id] : accepted) {
    server::Statement st =
        db.Prepare(kind == "qr" ? "SELECT 1 FROM checkins WHERE user_id = ?1 AND place_id = ?2"
                                : "SELECT 1 FROM checkins WHERE user_id = ?1 AND collectible_id = ?2");
    st.Bind(1, user).Bind(2, static_cast<int64_t>(std::stoll(id)));
    if (!st.Step()) ++missing;
  }
  std::printf("accepted check-ins %zu (distinct %zu), stored %ld, accepted but missing %ld\n", acceptedCount,
              accepted.size(), stored, missing);
  const std::string load = " (" + std::to_string(phones) + " phones)";
  bench::Report({"server load: requests" + load, static_cast<double>(all.size()) / elapsed, "", 0, "requests/s",
                 bench::Better::Higher, bench::GoalOn::None, 0});
  auto& checkins = byEndpoint["checkin.php"];
  bench::Report({"server load: check-in p99" + load, checkins.empty() ? NAN : pctOf(checkins, 0.99) / 1000, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::Value, 50});
  bench::Report({"server load: errors and lost check-ins" + load, static_cast<double>(errors + missing), "", 0, "",
                 bench::Better::Lower, bench::GoalOn::Value, 0});
  const double pacedP99 = PacedCheckAroundP99(port, users.front(), places, std::max(1, seconds / 2));
  std::printf("check-around at a steady 1,000 requests/s: p99 %.0f us\n", pacedP99);
  bench::Report({"server check-around p99 at a steady 1,000 requests/s", pacedP99 / 1000, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::Value, 5});
  bool ok =
      errors == 0 && missing == 0 && stored == static_cast<long>(acceptedCount) && accepted.size() == acceptedCount;
  std::printf("%s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  int phones = argc > 1 ? std::atoi(argv[1]) : 200;
  int seconds = argc > 2 ? std::atoi(argv[2]) : bench::Smoke() ? 1 : 10;
  std::string dir = (std::filesystem::temp_directory_path() / "wm-load-bench").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  server::ServerOptions options;
  options.port = 0;
  options.dbPath = dir + "/waymark.db";
  options.dataDir = dir + "/data";
  options.seedDemo = true;
  // The workers are the server's default unless given: a waiting connection holds none.
  if (argc > 3) options.threads = std::atoi(argv[3]);
  if (argc > 4) options.ioThreads = std::atoi(argv[4]);
  // Every phone connects from loopback: one address.
  options.maxConnectionsPerAddress = phones + 32;

  // Forked before any thread exists; the phones learn the server's port through the pipe,
  // or read nothing when it did not start.
  int portPipe[2];
  if (pipe(portPipe) != 0) return 1;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(portPipe[1]);
    int port = 0;
    const bool told = read(portPipe[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
    close(portPipe[0]);
    return told ? RunPhones(port, options.dbPath, phones, seconds) : 1;
  }
  close(portPipe[0]);

  server::WaymarkServer app(options);
  if (!app.Start()) {
    std::fprintf(stderr, "cannot start: %s\n", app.Error().c_str());
    close(portPipe[1]);
    waitpid(child, nullptr, 0);
    return 1;
  }
  const long idleKiB = StatusKiB("VmRSS:");
  const int port = app.Port();
  const bool told = write(portPipe[1], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
  close(portPipe[1]);
  // The server's resident memory while the phones run, sampled, beside its peak over its life
  // (which includes the start: the schema, the demo seed and its password hash).
  long busiestKiB = idleKiB;
  int status = 1;
  while (told && waitpid(child, &status, WNOHANG) == 0) {
    busiestKiB = std::max(busiestKiB, StatusKiB("VmRSS:"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!told) waitpid(child, &status, 0);
  // The kernel raises the peak lazily: a sample may have seen more.
  const long peakKiB = std::max(StatusKiB("VmHWM:"), busiestKiB);
  std::printf("server memory: %.1f MiB with no phones, at most %.1f MiB while they ran, peak %.1f MiB\n",
              idleKiB / 1024.0, busiestKiB / 1024.0, peakKiB / 1024.0);
  app.Stop();
  std::filesystem::remove_all(dir);
  bench::Report({"server load: the server's peak memory (" + std::to_string(phones) + " phones)",
                 peakKiB < 0 ? NAN : peakKiB / 1024.0, "", 0, "MB", bench::Better::Lower, bench::GoalOn::Value, 100});
  return told && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
