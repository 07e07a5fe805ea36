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
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/server/PhoneCrowd.h"
#include "bench/support/Figures.h"
#include "bench/support/ProcessMemory.h"
#include "server/accounts/Crypto.h"
#include "server/storage/Database.h"
#include "tests/support/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::OwnStatusKiB;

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
                               bench::Encode({{"user_id", user},
                                              {"token", server::kDefaultToken},
                                              {"sortby", "collectable"},
                                              {"lattitude", bench::Fixed(place.lng)},
                                              {"longitude", bench::Fixed(place.lat)},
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
  const auto crowd = bench::MakePhoneCrowd(dbPath, phones);
  if (!crowd) {
    std::fprintf(stderr, "%s\n", crowd.error().c_str());
    return 1;
  }
  const std::vector<std::string>& users = crowd->users;
  const std::vector<bench::Spot>& places = crowd->places;

  bench::PhonesPlayed played = bench::PlayPhones(port, *crowd, seconds);
  bench::PrintPhones(played);
  const long errors = played.errors;
  const size_t acceptedCount = played.acceptedCount;
  const bench::StoredCheckins stored = bench::CheckStored(dbPath, played);
  const std::string load = " (" + std::to_string(phones) + " phones)";
  bench::Report({"server load: requests" + load, static_cast<double>(played.all.size()) / played.seconds, "", 0,
                 "requests/s", bench::Better::Higher, bench::GoalOn::None, 0});
  const auto& checkins = played.byEndpoint["checkin.php"];
  bench::Report({"server load: check-in p99" + load, checkins.empty() ? NAN : bench::Quantile(checkins, 0.99) / 1000,
                 "", 0, "ms", bench::Better::Lower, bench::GoalOn::Value, 50});
  bench::Report({"server load: errors and lost check-ins" + load, static_cast<double>(errors + stored.missing), "", 0,
                 "", bench::Better::Lower, bench::GoalOn::Value, 0});
  const double pacedP99 = PacedCheckAroundP99(port, users.front(), places, std::max(1, seconds / 2));
  std::printf("check-around at a steady 1,000 requests/s: p99 %.0f us\n", pacedP99);
  bench::Report({"server check-around p99 at a steady 1,000 requests/s", pacedP99 / 1000, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::Value, 5});
  const bool ok = errors == 0 && stored.missing == 0 && stored.stored == static_cast<long>(acceptedCount) &&
                  played.accepted.size() == acceptedCount;
  std::printf("%s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  int phones = argc > 1 ? std::atoi(argv[1]) : 200;
  int seconds = argc > 2 ? std::atoi(argv[2]) : bench::Smoke() ? 1 : 10;
  testsupport::DemoServer app("wm-load-bench");
  server::ServerOptions& options = app.options;
  // The phones' process reads the database itself: a file in the folder, named before the fork.
  options.dbPath = (app.Folder() / "waymark.db").string();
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
    const int code = told ? RunPhones(port, options.dbPath, phones, seconds) : 1;
    // The folder is the server's: this process leaves without the fixture's clean-up.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  close(portPipe[0]);

  if (auto started = app.Start(); !started) {
    std::fprintf(stderr, "cannot start: %s\n", started.error().c_str());
    close(portPipe[1]);
    waitpid(child, nullptr, 0);
    return 1;
  }
  const long idleKiB = OwnStatusKiB("VmRSS:");
  const int port = app.Port();
  const bool told = write(portPipe[1], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
  close(portPipe[1]);
  // The server's resident memory while the phones run, sampled, beside its peak over its life
  // (which includes the start: the schema, the demo seed and its password hash).
  long busiestKiB = idleKiB;
  int status = 1;
  while (told && waitpid(child, &status, WNOHANG) == 0) {
    busiestKiB = std::max(busiestKiB, OwnStatusKiB("VmRSS:"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!told) waitpid(child, &status, 0);
  // The kernel raises the peak lazily: a sample may have seen more.
  const long peakKiB = std::max(OwnStatusKiB("VmHWM:"), busiestKiB);
  std::printf("server memory: %.1f MiB with no phones, at most %.1f MiB while they ran, peak %.1f MiB\n",
              idleKiB / 1024.0, busiestKiB / 1024.0, peakKiB / 1024.0);
  app.Stop();
  bench::Report({"server load: the server's peak memory (" + std::to_string(phones) + " phones)",
                 peakKiB < 0 ? NAN : peakKiB / 1024.0, "", 0, "MB", bench::Better::Lower, bench::GoalOn::Value, 100});
  return told && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
