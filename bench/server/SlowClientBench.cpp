// How the server answers while it holds many connections that do nothing useful: half of
// them trickle one header byte a second, half sit idle after one kept-alive request. Another
// client meanwhile opens a fresh connection for each /ping. Connections the server closes are
// opened again, so the load stays held. Prints the probe's latency percentiles with and
// without that load, how many slow connections the server closed, and `wrk -t4 -c50` on /ping
// when wrk is installed.
// Usage: wm_bench_server_slow [slow-connections] [seconds] [workers] [io-threads]
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/RawClient.h"
#include "tests/support/DemoServer.h"

namespace {

using bench::ConnectFrom;
using bench::ReadAnswer;
using bench::SendAll;
using Clock = std::chrono::steady_clock;

// Only answered probes leave a time here, so the percentiles say nothing about the failed ones,
// which are counted apart.
struct Probe {
  std::vector<double> millis;
  long failures = 0;
};

// Probes run one after another, each on a new connection, and the time covers connect, send,
// answer and close. The end is checked only between probes, so a last one that waits out its 5 s
// overruns the length.
Probe ProbeFor(int port, std::chrono::seconds length, const std::atomic<bool>& stop) {
  Probe probe;
  auto end = Clock::now() + length;
  int source = 63;
  while (Clock::now() < end && !stop.load()) {
    auto start = Clock::now();
    int fd = ConnectFrom(source, port);
    bool ok = fd >= 0 && SendAll(fd, "GET /ping HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n") &&
              ReadAnswer(fd, std::chrono::milliseconds(5000));
    if (fd >= 0) ::close(fd);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ok) {
      probe.millis.push_back(ms);
    } else {
      ++probe.failures;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return probe;
}

void PrintProbe(const char* what, Probe probe) {
  std::sort(probe.millis.begin(), probe.millis.end());
  auto pct = [&](double q) {
    if (probe.millis.empty()) return 0.0;
    // The rank is cut to an index and capped at the last entry: of 50 samples, p99 takes index 49,
    // which is also the maximum.
    return probe
        .millis[std::min(probe.millis.size() - 1, static_cast<size_t>(q * static_cast<double>(probe.millis.size())))];
  };
  std::printf("%s: /ping %zu answered, %ld failed or over 5 s; p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", what,
              probe.millis.size(), probe.failures, pct(0.5), pct(0.99),
              probe.millis.empty() ? 0.0 : probe.millis.back());
}

// One slot of the held load. An fd of -1 marks it as not open, and the holder thread tries such a
// slot again on each round.
struct Slow {
  int fd = -1;
  bool trickle = false;
  Clock::time_point opened;
};

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  int seconds = argc > 2 ? std::atoi(argv[2]) : 15;
  testsupport::DemoServer app("wm-slow-bench");
  if (argc > 3) app.options.threads = std::atoi(argv[3]);
  if (argc > 4) app.options.ioThreads = std::atoi(argv[4]);
  if (auto started = app.Start(); !started) {
    std::fprintf(stderr, "cannot start: %s\n", started.error().c_str());
    return 1;
  }
  const int port = app.Port();
  std::atomic<bool> stop{false};
  PrintProbe("no load", ProbeFor(port, std::chrono::seconds(2), stop));

  std::vector<Slow> slow(static_cast<size_t>(count));
  long reopenFailures = 0;
  // Seconds from opening to the server's close, for trickling and for idle connections.
  std::vector<double> closedAfter[2];
  auto open = [&](size_t i) {
    Slow& s = slow[i];
    s.trickle = i % 2 == 0;
    s.fd = ConnectFrom(static_cast<int>(i), port);
    s.opened = Clock::now();
    if (s.fd < 0) {
      ++reopenFailures;
      return;
    }
    if (s.trickle) {
      SendAll(s.fd, "GET /ping HTTP/1.1\r\nHost: bench\r\nX-Slow: ");
    } else if (!SendAll(s.fd, "GET /ping HTTP/1.1\r\nHost: bench\r\n\r\n") ||
               !ReadAnswer(s.fd, std::chrono::milliseconds(5000))) {
      ::close(s.fd);
      s.fd = -1;
      ++reopenFailures;
    }
  };
  for (size_t i = 0; i < slow.size(); ++i) open(i);

  std::thread holder([&] {
    auto nextByte = Clock::now();
    std::vector<pollfd> fds;
    while (!stop.load()) {
      fds.clear();
      for (const Slow& s : slow) fds.push_back({s.fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 50);
      for (size_t i = 0; i < slow.size(); ++i) {
        if (slow[i].fd < 0) {
          open(i);
          continue;
        }
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buf[4096];
        ssize_t n = ::recv(slow[i].fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) continue;  // an answer to a refused header: the close follows
        closedAfter[slow[i].trickle ? 0 : 1].push_back(
            std::chrono::duration<double>(Clock::now() - slow[i].opened).count());
        ::close(slow[i].fd);
        open(i);
      }
      if (Clock::now() >= nextByte) {
        nextByte += std::chrono::seconds(1);
        for (Slow& s : slow) {
          if (s.trickle && s.fd >= 0) ::send(s.fd, "a", 1, MSG_NOSIGNAL);
        }
      }
    }
  });

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  char label[96];
  std::snprintf(label, sizeof label, "%d slow/idle connections held", count);
  PrintProbe(label, ProbeFor(port, std::chrono::seconds(seconds), stop));
  stop.store(true);
  holder.join();
  for (int kind = 0; kind < 2; ++kind) {
    std::vector<double>& after = closedAfter[kind];
    std::sort(after.begin(), after.end());
    std::printf("%s connections closed by the server: %zu, median %.1f s after opening\n",
                kind == 0 ? "trickling" : "idle kept-alive", after.size(),
                after.empty() ? 0.0 : after[after.size() / 2]);
  }
  std::printf("connects that failed %ld\n", reopenFailures);
  for (Slow& s : slow) {
    if (s.fd >= 0) ::close(s.fd);
  }

  if (std::system("command -v wrk >/dev/null 2>&1") == 0) {
    std::string command = "wrk -t4 -c50 -d5s http://127.0.0.1:" + std::to_string(port) + "/ping";
    std::printf("%s\n", command.c_str());
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) std::printf("wrk failed\n");
  }

  auto stopStart = Clock::now();
  app.Stop();
  std::printf("Stop() %.0f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - stopStart).count());
  return 0;
}
