// What keeps many connections from one client from locking the others out, seen from outside:
// the server binary's open-file limit once it runs, and an IPv6 /64 counted as one client by
// the HTTP layer over real sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/http/HttpListener.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerProcess.h"

namespace server::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kServerBinary = std::string(WAYMARK_BIN_DIR) + "/waymark-server";

// The process whose command line holds `marker`, or 0.
pid_t ProcessWith(const std::string& marker) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().find(marker) != std::string::npos) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// The soft and hard "Max open files" of a running process, from /proc.
std::optional<std::pair<long, long>> OpenFileLimits(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Max open files", 0) != 0) continue;
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    long soft = 0;
    long hard = 0;
    if (fields >> soft >> hard) return std::make_pair(soft, hard);
  }
  return std::nullopt;
}

// Each connection is a descriptor: started under a low soft limit, the server raises it to the
// hard one before it serves, and leaves a limit already at the hard one as it is.
TEST(OpenFileLimit, TheServerRaisesItsSoftLimitToTheHardOneAtStart) {
  const std::optional<std::string> prlimit = testsupport::Which("prlimit");
  if (!prlimit) GTEST_SKIP() << "no prlimit (util-linux)";
  rlimit mine{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &mine), 0);
  const long hard = mine.rlim_max == RLIM_INFINITY ? 4096 : std::min<long>(4096, static_cast<long>(mine.rlim_max));
  if (hard < 512) GTEST_SKIP() << "the hard limit here is too low to start below it";
  struct Case {
    long soft;
    long hard;
  };
  const Case cases[] = {{256, hard}, {hard / 2, hard}, {hard, hard}};
  std::string pattern = (fs::temp_directory_path() / "wm-nofile-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("started with " + std::to_string(c.soft) + ":" + std::to_string(c.hard));
    const std::string db = dir + "/run" + std::to_string(run++) + ".db";
    testsupport::ServerProcess server;
    auto listening = server.Start(*prlimit, {"--nofile=" + std::to_string(c.soft) + ":" + std::to_string(c.hard), "--",
                                             kServerBinary, "--db", db, "--data", dir + "/data"});
    ASSERT_TRUE(listening) << listening.error();
    const pid_t pid = ProcessWith(db);
    ASSERT_NE(pid, 0) << "the server's process was not found";
    const auto limits = OpenFileLimits(pid);
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, c.hard);
    EXPECT_EQ(limits->second, c.hard);
    server.Stop(SIGTERM);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// A client socket bound to `source` before it connects to [::1]:port.
class V6Connection {
 public:
  V6Connection(const std::string& source, int port) {
    fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 from{};
    from.sin6_family = AF_INET6;
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<uint16_t>(port));
    to.sin6_addr = in6addr_loopback;
    connected_ = fd_ >= 0 && ::inet_pton(AF_INET6, source.c_str(), &from.sin6_addr) == 1 &&
                 ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~V6Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  V6Connection(const V6Connection&) = delete;
  V6Connection& operator=(const V6Connection&) = delete;

  bool Connected() const { return connected_; }

  // Sends a request and returns what came back before the server closed or answered in full
  // (empty: the connection was closed without an answer).
  std::string Ask() {
    const std::string request = "GET /ping HTTP/1.1\r\nHost: test\r\n\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return {};
    std::string got;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (got.find("\r\n\r\nok") == std::string::npos && Clock::now() < end) {
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 1000) != 1) continue;
      char chunk[1024];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

bool RunToEnd(const std::vector<std::string>& args) {
  testsupport::ChildProcess child(args);
  const auto end = child.Wait();
  return end && end->Succeeded();
}

// An IPv6 subscriber is given a whole /64: with two connections per client allowed, two
// addresses far apart in one /64 fill its share, a third address of that /64 is closed at
// once, and the /64 beside it is served. The addresses live on the loopback device of a
// network namespace of this test's own, which takes root.
TEST(Ipv6Block, ConnectionsFromOneSlash64ShareOneCountOverRealSockets) {
  const std::optional<std::string> ip = testsupport::Which("ip");
  if (!ip) GTEST_SKIP() << "no ip (iproute2)";
  const std::vector<std::string> sameBlock = {"2001:db8:1:2::a", "2001:db8:1:2:ffff:ffff:ffff:fffe",
                                              "2001:db8:1:2:8000::1"};
  const std::string nextBlock = "2001:db8:1:3::a";
  bool skipped = false;
  std::string why;
  // Only this thread, and the threads and children it starts, enter the new namespace.
  std::thread inside([&] {
    if (::unshare(CLONE_NEWNET) != 0) {
      skipped = true;
      why = "no network namespace of its own (needs root)";
      return;
    }
    bool configured = RunToEnd({*ip, "link", "set", "lo", "up"});
    for (const std::string& address : sameBlock) {
      configured = configured && RunToEnd({*ip, "-6", "addr", "add", address + "/128", "dev", "lo", "nodad"});
    }
    configured = configured && RunToEnd({*ip, "-6", "addr", "add", nextBlock + "/128", "dev", "lo", "nodad"});
    if (!configured) {
      skipped = true;
      why = "the test addresses could not be put on the loopback device";
      return;
    }
    HttpLimits limits;
    limits.maxConnectionsPerAddress = 2;
    limits.headerTime = std::chrono::seconds(120);
    limits.keepAlive = std::chrono::seconds(120);
    HttpListener listener(
        limits,
        [](HttpRequest&) {
          HttpResponse ok;
          ok.contentType = "text/plain";
          ok.body = "ok";
          return ok;
        },
        [](int status) {
          HttpResponse refused;
          refused.status = status;
          return refused;
        });
    const auto listening = listener.Start("::1", 0);
    ASSERT_TRUE(listening) << listening.error();
    // Each of the first two is served, so it is counted, before the next one connects.
    V6Connection first(sameBlock[0], listener.Port());
    V6Connection second(sameBlock[1], listener.Port());
    ASSERT_TRUE(first.Connected() && second.Connected());
    EXPECT_NE(first.Ask().find("200"), std::string::npos);
    EXPECT_NE(second.Ask().find("200"), std::string::npos);
    V6Connection third(sameBlock[2], listener.Port());
    ASSERT_TRUE(third.Connected());
    EXPECT_EQ(third.Ask(), "") << "a third connection from one /64 was served";
    V6Connection beside(nextBlock, listener.Port());
    ASSERT_TRUE(beside.Connected());
    EXPECT_NE(beside.Ask().find("200"), std::string::npos) << "the next /64 was counted with the first";
    listener.Stop();
  });
  inside.join();
  if (skipped) GTEST_SKIP() << why;
}

}  // namespace
}  // namespace server::testing
