// The honest phones while the server holds a crowd of clients that cost it without asking
// anything of use: half of them send a check-in's header and hold its body open, a byte a
// second; the other half send search after search for a letter most place names hold (the
// largest answers a phone may ask for) on one connection and never read the answers.
// Connections the server closes are opened again, so the load stays held. Once the server
// has gone quiet, 200 phones (PhoneCrowd) play the app's rhythm among them. Their p99 must
// stay within 50 ms, every accepted check-in must be stored, and the server's resident
// memory must stay under its memory budget. The clients run in a process of their own, so
// that the server's memory is its own.
//   wm_bench_server_slow_phones [slow-clients] [phones] [seconds] [memory-budget-mb]
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
#include <string>
#include <thread>
#include <vector>

#include "bench/server/PhoneCrowd.h"
#include "bench/server/RawClient.h"
#include "bench/support/Figures.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/ProcessMemory.h"
#include "server/core/ServerOptions.h"
#include "tests/support/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::OwnStatusKiB;

enum class Kind { HoldsBody, NeverReads };

struct Slow {
  int fd = -1;
  Kind kind = Kind::HoldsBody;
};

// The crowd of slow clients, held by one thread until Stop().
class SlowCrowd {
 public:
  SlowCrowd(int port, int count) : port_(port) {
    slow_.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < slow_.size(); ++i) {
      slow_[i].kind = i % 2 == 0 ? Kind::HoldsBody : Kind::NeverReads;
      Open(i);
    }
    holder_ = std::thread([this] { Hold(); });
  }
  ~SlowCrowd() { Stop(); }
  SlowCrowd(const SlowCrowd&) = delete;
  SlowCrowd& operator=(const SlowCrowd&) = delete;

  void Stop() {
    if (!holder_.joinable()) return;
    stop_.store(true);
    holder_.join();
    for (Slow& s : slow_) {
      if (s.fd >= 0) ::close(s.fd);
      s.fd = -1;
    }
  }
  long Open() const { return opened_; }
  long ClosedByServer() const { return closed_; }
  long ConnectFailures() const { return connectFailures_; }

 private:
  void Open(size_t i) {
    Slow& s = slow_[i];
    s.fd = bench::ConnectFrom(static_cast<int>(i), port_);
    if (s.fd < 0) {
      ++connectFailures_;
      return;
    }
    ++opened_;
    if (s.kind == Kind::HoldsBody) {
      // A check-in whose body is announced in full and sent a byte at a time.
      bench::SendAll(s.fd,
                     "POST /api/checkin.php HTTP/1.1\r\nHost: bench\r\nContent-Type: "
                     "application/x-www-form-urlencoded\r\nContent-Length: 65536\r\n\r\ntoken=");
      return;
    }
    // A small receive window, so the answers pile up at the server rather than in this
    // process's socket; then as many requests as the server will take, never read.
    int small = 4096;
    ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string body = std::string("token=") + server::kDefaultToken + "&user_id=slow&sortby=category&name=a";
    std::string requests;
    for (int k = 0; k < 64; ++k) {
      requests +=
          "POST /api/getplacebyname.php HTTP/1.1\r\nHost: bench\r\nContent-Type: "
          "application/x-www-form-urlencoded\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    ::send(s.fd, requests.data(), requests.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  void Hold() {
    auto nextByte = Clock::now() + std::chrono::seconds(1);
    std::vector<pollfd> fds;
    while (!stop_.load()) {
      fds.clear();
      for (const Slow& s : slow_) {
        // Those that never read are watched for the server's close alone.
        fds.push_back({s.fd, static_cast<short>(s.kind == Kind::HoldsBody ? POLLIN : POLLRDHUP), 0});
      }
      ::poll(fds.data(), fds.size(), 50);
      for (size_t i = 0; i < slow_.size(); ++i) {
        if (slow_[i].fd < 0) {
          Open(i);
          continue;
        }
        const short got = fds[i].revents;
        if ((got & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) == 0) continue;
        if (slow_[i].kind == Kind::HoldsBody && (got & (POLLHUP | POLLERR)) == 0) {
          char buf[4096];
          if (::recv(slow_[i].fd, buf, sizeof buf, MSG_DONTWAIT) > 0) continue;  // a refusal: the close follows
        }
        ++closed_;
        ::close(slow_[i].fd);
        Open(i);
      }
      if (Clock::now() >= nextByte) {
        nextByte += std::chrono::seconds(1);
        for (Slow& s : slow_) {
          if (s.kind == Kind::HoldsBody && s.fd >= 0) ::send(s.fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
      }
    }
  }

  int port_;
  std::vector<Slow> slow_;
  std::thread holder_;
  std::atomic<bool> stop_{false};
  long opened_ = 0, closed_ = 0, connectFailures_ = 0;
};

// The clients' process: the slow crowd first, then the phones among it. 0 when every phone's
// answer was right and every accepted check-in is stored.
int RunClients(int port, const std::string& dbPath, int slowCount, int phones, int seconds) {
  const auto crowd = bench::MakePhoneCrowd(dbPath, phones);
  if (!crowd) {
    std::fprintf(stderr, "%s\n", crowd.error().c_str());
    return 1;
  }
  SlowCrowd slow(port, slowCount);
  // The crowd has settled in once the server has answered what it will of their requests and
  // gone quiet: under a quarter of a CPU over a quarter of a second, within half a minute.
  const auto settleStart = Clock::now();
  double before = bench::ProcessCpuSeconds(::getppid());
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const double now = bench::ProcessCpuSeconds(::getppid());
    const bool quiet = now - before < 0.25 * 0.25;
    before = now;
    if ((quiet && Clock::now() - settleStart >= std::chrono::seconds(1)) ||
        Clock::now() - settleStart >= std::chrono::seconds(30))
      break;
  }
  std::printf("the slow crowd settled in after %.1f s\n",
              std::chrono::duration<double>(Clock::now() - settleStart).count());
  std::printf("%d slow clients held (%d hold a body open, %d never read), %d phones play %d s\n", slowCount,
              (slowCount + 1) / 2, slowCount / 2, phones, seconds);
  std::fflush(stdout);
  const bench::PhonesPlayed played = bench::PlayPhones(port, *crowd, seconds);
  slow.Stop();
  bench::PrintPhones(played);
  std::printf("slow connections opened %ld, closed by the server %ld, connects that failed %ld\n", slow.Open(),
              slow.ClosedByServer(), slow.ConnectFailures());
  const bench::StoredCheckins stored = bench::CheckStored(dbPath, played);

  const std::string load = " (" + std::to_string(slowCount) + " slow clients, " + std::to_string(phones) + " phones)";
  bench::Report({"slow clients + phones: phones' p99" + load, bench::Quantile(played.all, 0.99) / 1000, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::Value, 50});
  bench::Report({"slow clients + phones: errors and lost check-ins" + load,
                 static_cast<double>(played.errors + stored.missing), "", 0, "", bench::Better::Lower,
                 bench::GoalOn::Value, 0});
  return played.errors == 0 && stored.missing == 0 && played.accepted.size() == played.acceptedCount ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int slowCount = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int phones = argc > 2 ? std::atoi(argv[2]) : 200;
  const int seconds = argc > 3 ? std::atoi(argv[3]) : bench::Smoke() ? 2 : 15;
  const long budgetMb = argc > 4 ? std::atol(argv[4]) : 128;

  // Both processes hold a socket per client.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }

  testsupport::DemoServer app("wm-slow-phones-bench");
  server::ServerOptions& options = app.options;
  // The clients' process reads the database itself: a file in the folder, named before the fork.
  options.dbPath = (app.Folder() / "waymark.db").string();
  options.memoryBudgetBytes = static_cast<size_t>(budgetMb) * 1024 * 1024;
  // The phones all connect from 127.0.0.1; the slow clients from 64 addresses of their own.
  options.maxConnectionsPerAddress = phones + 32;

  // Forked before any thread exists; the clients learn the server's port through the pipe,
  // or read nothing when it did not start.
  int portPipe[2];
  if (::pipe(portPipe) != 0) return 1;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(portPipe[1]);
    int port = 0;
    const bool told = ::read(portPipe[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
    ::close(portPipe[0]);
    const int code = told ? RunClients(port, options.dbPath, slowCount, phones, seconds) : 1;
    // The folder is the server's: this process leaves without the fixture's clean-up.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  ::close(portPipe[0]);

  if (auto started = app.Start(); !started) {
    std::fprintf(stderr, "cannot start: %s\n", started.error().c_str());
    ::close(portPipe[1]);
    ::waitpid(child, nullptr, 0);
    return 1;
  }
  const long idleKiB = OwnStatusKiB("VmRSS:");
  const int port = app.Port();
  const bool told = ::write(portPipe[1], &port, sizeof port) == static_cast<ssize_t>(sizeof port);
  ::close(portPipe[1]);
  // Sampled while the clients run: the start (the schema, the demo seed and its password
  // hash) is not what the budget is about.
  long busiestKiB = idleKiB;
  size_t bufferedPeak = 0;
  int status = 1;
  while (told && ::waitpid(child, &status, WNOHANG) == 0) {
    busiestKiB = std::max(busiestKiB, OwnStatusKiB("VmRSS:"));
    bufferedPeak = std::max(bufferedPeak, app->BufferedBytes());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!told) ::waitpid(child, &status, 0);
  std::printf(
      "server memory: %.1f MiB before the clients, at most %.1f MiB while they ran; buffered bodies and "
      "answers at most %.1f of %ld MiB\n",
      idleKiB / 1024.0, busiestKiB / 1024.0, static_cast<double>(bufferedPeak) / (1024.0 * 1024.0), budgetMb);
  app.Stop();
  bench::Report({"slow clients + phones: the server's memory (" + std::to_string(slowCount) + " slow clients, " +
                     std::to_string(phones) + " phones)",
                 busiestKiB / 1024.0, "its memory budget", static_cast<double>(budgetMb), "MB", bench::Better::Lower,
                 bench::GoalOn::Ratio, 1.0});
  return told && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
