// The server's HTTP layer against clients that misbehave: connections that trickle their
// header or sit idle, bodies announced too large, one address opening too many connections,
// and a stop while connections are open. Raw sockets on loopback; each client picks its own
// source address in 127.0.0.0/8, so the cap per address can be met on purpose or avoided.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The head keeps the CRLF of its last header line, so a search for a whole line such as
// "Connection: close\r\n" also finds the last one.
struct RawAnswer {
  int status = 0;
  std::string head;
  std::string body;
};

// One client connection from a chosen loopback address, read and written with bounded waits.
class RawConnection {
 public:
  // `receiveBuffer`, when given, fixes the socket's receive buffer, so that an answer the
  // client does not read stays with the server rather than in the kernel.
  RawConnection(const std::string& source, int port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ >= 0 && receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      Close();
    }
  }
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // May be called more than once: fd_ becomes -1, so the destructor cannot close a number that the
  // system has since given to another socket.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Returns true only when all bytes were handed to the system, which says nothing of what the
  // server has read.
  bool Send(const std::string& data) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < data.size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into an error; without it SIGPIPE would end the test program.
      ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
  }

  // One answer: its head and Content-Length bytes of body (none for a HEAD request);
  // nullopt when the server closes first or `wait` passes.
  std::optional<RawAnswer> Read(milliseconds wait = seconds(10), bool headOnly = false) {
    // One deadline for the whole answer, so a server that sends a byte now and then cannot stretch
    // the wait.
    auto end = Clock::now() + wait;
    for (;;) {
      // Looks at the bytes already held before receiving more, because one receive can bring
      // several answers.
      size_t headEnd = got_.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        RawAnswer answer;
        answer.head = got_.substr(0, headEnd + 2);
        // "HTTP/1.1 " is 9 characters, so in "HTTP/1.1 404 ..." the number starts at offset 9.
        answer.status = std::atoi(answer.head.c_str() + 9);
        size_t length = 0;
        size_t at = answer.head.find("Content-Length: ");
        // An answer to HEAD may announce a length without sending a body, and a 100 has none;
        // waiting for those bytes would last until the deadline. Without the header the body
        // counts as empty.
        if (at != std::string::npos && !headOnly && answer.status != 100) {
          length = std::strtoul(answer.head.c_str() + at + 16, nullptr, 10);
        }
        if (got_.size() >= headEnd + 4 + length) {
          answer.body = got_.substr(headEnd + 4, length);
          // Removes this answer alone: its head, the 4 bytes that end it and the body. Bytes of a
          // following answer stay for the next call.
          got_.erase(0, headEnd + 4 + length);
          return answer;
        }
      }
      if (!Receive(end)) return std::nullopt;
    }
  }

  // True when the server closes the connection (end of stream or reset) before `wait` ends,
  // whatever it answers first.
  bool ClosedWithin(milliseconds wait) {
    // Reads and keeps whatever arrives until the server closes or time runs out; closed_ tells
    // these two apart. A connection that never opened counts as not closed.
    auto end = Clock::now() + wait;
    while (Receive(end)) {
    }
    return closed_;
  }

 private:
  // Waits for data once and appends it to got_. False means closed, timed out or no socket, and
  // only the first of these sets closed_.
  bool Receive(Clock::time_point end) {
    if (fd_ < 0 || closed_) return false;
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    // A negative timeout would make poll wait without end, so a deadline that has passed returns
    // here.
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // Zero is the orderly end of the stream and a negative result an error such as a reset; both
    // count as closed by the server.
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    got_.append(buf, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  // Bytes received but not yet returned by Read.
  std::string got_;
};

// HTTP/1.1 without a Connection header, so the server is expected to keep the connection open
// after its answer.
const char* const kPing = "GET /ping HTTP/1.1\r\nHost: test\r\n\r\n";

// Each group of clients takes its own third number, so the groups do not add up under the cap per
// address: Address(5, 1) is 127.0.5.1.
std::string Address(int third, int fourth) { return "127.0." + std::to_string(third) + "." + std::to_string(fourth); }

class HttpLayerTest : public ServerFixture {
 protected:
  // Uses a new connection each time and closes it on return, so it needs a free place under both
  // caps only while it runs. No value means that the server closed the connection or did not
  // answer in time.
  std::optional<RawAnswer> Ping(const std::string& source) {
    RawConnection probe(source, server_->Port());
    if (!probe.Send(kPing)) return std::nullopt;
    return probe.Read();
  }

  std::vector<std::unique_ptr<RawConnection>> Open(int count, int third, int perAddress) {
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < count; ++i) {
      connections.push_back(std::make_unique<RawConnection>(Address(third, 1 + i / perAddress), server_->Port()));
      // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
      // return one.
      EXPECT_TRUE(connections.back()->Connected()) << i;
    }
    return connections;
  }
};

TEST_F(HttpLayerTest, SlowAndIdleClientsHoldNobodyUp) {
  constexpr int kHeaderSeconds = 3;
  Restart([](ServerOptions& o) { o.headerSeconds = kHeaderSeconds; });
  std::string user = Register("slow@example.com");
  PlaceInfo pyramid = Place("Great Pyramid of Giza");

  // 50 connections an address: under the default cap of 64.
  auto tricklers = Open(200, 2, 50);
  for (auto& c : tricklers) ASSERT_TRUE(c->Send("GET /ping HTTP/1.1\r\nHost: test\r\nX-Slow: "));
  auto idle = Open(200, 3, 50);
  for (auto& c : idle) {
    ASSERT_TRUE(c->Send(kPing));
    auto answer = c->Read();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop.load()) {
      for (auto& c : tricklers) c->Send("a");
      for (int i = 0; i < 10 && !stop.load(); ++i) std::this_thread::sleep_for(milliseconds(100));
    }
  });

  auto ping = Ping(Address(4, 1));
  ASSERT_TRUE(ping) << "no answer to /ping while slow clients are held";
  EXPECT_EQ(ping->status, 200);
  EXPECT_NE(ping->body.find("Waymark server is running."), std::string::npos);
  char lat[32];
  char lng[32];
  std::snprintf(lat, sizeof lat, "%.6f", pyramid.lat);
  std::snprintf(lng, sizeof lng, "%.6f", pyramid.lng);
  // The app's check-around: the longitude travels in "lattitude".
  JsonDocument around = Post("getplacebyname.php", {{"user_id", user},
                                                    {"sortby", "collectable"},
                                                    {"lattitude", lng},
                                                    {"longitude", lat},
                                                    {"radius", "100"},
                                                    {"collectable_Type", "QR"}});
  EXPECT_EQ(around["status_code"].String().value_or(""), "1") << around.Dump();

  // The header deadline closes every trickler though it keeps sending; the keep-alive time
  // closes every idle connection.
  auto end = Clock::now() + seconds(kHeaderSeconds * 4);
  auto left = [&] { return std::chrono::duration_cast<milliseconds>(end - Clock::now()); };
  int trickling = 0;
  for (auto& c : tricklers) trickling += c->ClosedWithin(left()) ? 0 : 1;
  stop.store(true);
  trickle.join();
  EXPECT_EQ(trickling, 0) << "connections still open past the header deadline";
  int waiting = 0;
  for (auto& c : idle) waiting += c->ClosedWithin(left()) ? 0 : 1;
  EXPECT_EQ(waiting, 0) << "idle connections still open past the keep-alive time";
}

TEST_F(HttpLayerTest, AnOverLongBodyIsRefusedFromItsHeader) {
  // One byte over the limit, the smallest size that must be refused.
  const size_t over = server_->Options().maxBodyBytes + 1;
  char chunkSize[32];
  // Chunk sizes are written in hexadecimal.
  std::snprintf(chunkSize, sizeof chunkSize, "%zx", over);
  struct Case {
    const char* what;
    std::string head;
  };
  const Case cases[] = {
      {"Content-Length",
       "POST /api/signup.php HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; "
       "boundary=XyZ\r\nContent-Length: " +
           std::to_string(over) + "\r\n\r\n"},
      {"a chunk's size",
       "POST /api/signup.php HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; "
       "boundary=XyZ\r\nTransfer-Encoding: chunked\r\n\r\n" +
           std::string(chunkSize) + "\r\n"},
  };
  for (const Case& c : cases) {
    // No body byte follows: the answer can only come from the header, well before the body's
    // deadline (60 s).
    RawConnection raw("127.0.0.1", server_->Port());
    ASSERT_TRUE(raw.Send(c.head)) << c.what;
    auto answer = raw.Read(seconds(10));
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, 413) << c.what;
    // The connection has to close, because the announced body could still follow and would be read
    // as the next request.
    EXPECT_NE(answer->head.find("Connection: close\r\n"), std::string::npos) << c.what;
    EXPECT_EQ(answer->body, R"({"message":"The request is too large","status_code":"0"})") << c.what;
  }
}

// The limit is the largest body taken: one of exactly that size is read and answered, one
// byte more is refused, whether the length is declared or the body comes in chunks.
TEST_F(HttpLayerTest, ABodyOfExactlyTheLimitIsTakenAndOneByteMoreIsNot) {
  constexpr size_t kLimit = 4096;
  Restart([](ServerOptions& o) { o.maxBodyBytes = kLimit; });
  auto declared = [](size_t size) {
    return "POST /api/signup.php HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(size) + "\r\n\r\n" + std::string(size, 'a');
  };
  auto chunked = [](size_t size) {
    char chunkSize[32];
    std::snprintf(chunkSize, sizeof chunkSize, "%zx", size);
    return "POST /api/signup.php HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Transfer-Encoding: chunked\r\n\r\n" +
           std::string(chunkSize) + "\r\n" + std::string(size, 'a') + "\r\n0\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"declared, at the limit", declared(kLimit), 200},
      {"declared, one byte over", declared(kLimit + 1), 413},
      {"chunked, at the limit", chunked(kLimit), 200},
      {"chunked, one byte over", chunked(kLimit + 1), 413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection raw("127.0.0.1", server_->Port());
    ASSERT_TRUE(raw.Send(c.request));
    auto answer = raw.Read(seconds(20));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << answer->body;
  }
}

TEST_F(HttpLayerTest, ConnectionsAreCappedPerAddressAndInTotal) {
  Restart([](ServerOptions& o) {
    o.maxConnectionsPerAddress = 3;
    o.maxConnections = 5;
  });
  auto held = Open(3, 5, 3);  // 127.0.5.1 holds its three
  RawConnection fourth(Address(5, 1), server_->Port());
  EXPECT_TRUE(fourth.ClosedWithin(seconds(5))) << "a fourth connection from one address was kept";
  // Another address is served beside them.
  RawConnection other(Address(5, 2), server_->Port());
  ASSERT_TRUE(other.Send(kPing));
  auto answer = other.Read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  RawConnection fifth(Address(5, 3), server_->Port());
  ASSERT_TRUE(fifth.Send("GET /ping HTTP/1.1\r\n"));  // open, half a header
  // At the total cap a new client is served, and the connection that has waited longest on
  // its client without sending a request makes room: many clients holding connections idle
  // cannot lock every new one out.
  RawConnection sixth(Address(5, 4), server_->Port());
  ASSERT_TRUE(sixth.Send(kPing));
  auto served = sixth.Read();
  ASSERT_TRUE(served) << "a new client was locked out at the total cap";
  EXPECT_EQ(served->status, 200);
  EXPECT_TRUE(held.front()->ClosedWithin(seconds(5))) << "the longest waiting connection was kept";

  // A place given back is a place to take again.
  held.front()->Close();
  std::optional<RawAnswer> again;
  for (auto end = Clock::now() + seconds(5); !again && Clock::now() < end;) {
    again = Ping(Address(5, 1));
    if (!again) std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(again) << "the address got no place back after closing a connection";
  EXPECT_EQ(again->status, 200);
}

TEST_F(HttpLayerTest, StopClosesOpenConnectionsAtOnce) {
  // With a minute to send a header, only Stop itself can close these in time.
  Restart([](ServerOptions& o) { o.headerSeconds = 60; });
  // Half a request line and header each, so the server is waiting in the middle of a header.
  auto partial = Open(20, 6, 20);
  for (auto& c : partial) ASSERT_TRUE(c->Send("POST /api/login.php HTTP/1.1\r\nHost: te"));
  auto kept = Open(20, 7, 20);
  // The answer is read before Stop, so these connections are known to be accepted and waiting for
  // another request.
  for (auto& c : kept) {
    ASSERT_TRUE(c->Send(kPing));
    ASSERT_TRUE(c->Read());
  }
  // Runs on another thread so that the test can measure how long Stop takes.
  auto stopped = std::async(std::launch::async, [this] { server_->Stop(); });
  // 20 seconds is far below the 60 allowed for a header, so waiting for the clients to time out
  // would fail here.
  ASSERT_EQ(stopped.wait_for(seconds(20)), std::future_status::ready) << "Stop() waited for open connections";
  int open = 0;
  // Stop returning is not enough: each client must also see its own connection closed.
  for (auto& c : partial) open += c->ClosedWithin(seconds(5)) ? 0 : 1;
  for (auto& c : kept) open += c->ClosedWithin(seconds(5)) ? 0 : 1;
  EXPECT_EQ(open, 0);
}

TEST_F(HttpLayerTest, RequestsInTheFormsClientsSendThem) {
  const std::string search = "token=" + std::string(kDefaultToken) + "&user_id=&sortby=category&name=Pyramid";
  const std::string form =
      "POST /api/getplacebyname.php HTTP/1.1\r\nHost: test\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\n";
  char chunk[16];
  std::snprintf(chunk, sizeof chunk, "%zx", search.size() - 10);
  struct Case {
    const char* what;
    std::string request;
    int status;
    const char* bodyHas;
    bool closes;
    bool head = false;
  };
  const Case cases[] = {
      {"a URL-encoded form", form + "Content-Length: " + std::to_string(search.size()) + "\r\n\r\n" + search, 200,
       R"("status_code":"1")", false},
      {"a chunked form",
       form + "Transfer-Encoding: chunked\r\n\r\n" + chunk + "\r\n" + search.substr(0, search.size() - 10) +
           "\r\na\r\n" + search.substr(search.size() - 10) + "\r\n0\r\n\r\n",
       200, R"("status_code":"1")", false},
      {"the form's fields in the query", "POST /api/getplacebyname.php?" + search + " HTTP/1.1\r\nHost: test\r\n\r\n",
       200, R"("status_code":"1")", false},
      {"HTTP/1.0 without keep-alive", "GET /ping HTTP/1.0\r\n\r\n", 200, "Waymark server is running.", true},
      {"a client that asks to close", "GET /ping HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", 200,
       "Waymark server is running.", true},
      {"HEAD of the probe", "HEAD /ping HTTP/1.1\r\nHost: t\r\n\r\n", 200, "", false, true},
      {"a picture outside the folder", "GET /media/..%2Fwaymark.db HTTP/1.1\r\nHost: t\r\n\r\n", 404,
       R"("status_code":"0")", false},
      {"GET of a form address", "GET /api/login.php HTTP/1.1\r\nHost: t\r\n\r\n", 404, "Unknown address", false},
      {"an unknown method", "BREW /ping HTTP/1.1\r\nHost: t\r\n\r\n", 400, "The request could not be read", false},
      {"an address too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n", 414,
       "The request address is too long", true},
      {"a header line too long", "GET /ping HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(9000, 'b') + "\r\n\r\n", 400,
       "The request could not be read", true},
      {"a header too long in all",
       "GET /ping HTTP/1.1\r\nHost: t\r\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 40; ++i)
               lines += "X-Line-" + std::to_string(i) + ": " + std::string(500, 'c') + "\r\n";
             return lines;
           }() +
           "\r\n",
       400, "The request could not be read", true},
      {"not HTTP at all", "garbage\r\n\r\n", 400, "The request could not be read", true},
      // Two readings of where the body ends would let a request hide inside another.
      {"a length and chunks at once",
       form + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /ping HTTP/1.1\r\n\r\n", 400,
       "The request could not be read", true},
      {"two lengths", form + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcdef", 400,
       "The request could not be read", true},
      {"a broken chunk size", form + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "The request could not be read",
       true},
  };
  for (const Case& c : cases) {
    RawConnection raw("127.0.0.1", server_->Port());
    ASSERT_TRUE(raw.Send(c.request)) << c.what;
    auto answer = raw.Read(seconds(10), c.head);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << "\n" << answer->head;
    EXPECT_NE(answer->body.find(c.bodyHas), std::string::npos) << c.what << ": " << answer->body;
    if (c.head) {
      EXPECT_NE(answer->head.find("Content-Length: 131\r\n"), std::string::npos) << answer->head;
      EXPECT_EQ(answer->body, "");
    }
    if (c.closes) {
      EXPECT_NE(answer->head.find("Connection: close\r\n"), std::string::npos) << c.what;
      EXPECT_TRUE(raw.ClosedWithin(seconds(5))) << c.what;
    } else {
      // Still open: a second request on it is answered.
      ASSERT_TRUE(raw.Send(kPing)) << c.what;
      auto next = raw.Read();
      ASSERT_TRUE(next) << c.what << ": closed after the answer";
      EXPECT_EQ(next->status, 200) << c.what;
    }
  }
}

TEST_F(HttpLayerTest, ContinueAndPipelinedRequestsAreAnswered) {
  const std::string search = "token=" + std::string(kDefaultToken) + "&user_id=&sortby=category&name=Pyramid";
  RawConnection raw("127.0.0.1", server_->Port());
  // The body is sent only once the server says to go on, as libcurl does with a large upload.
  ASSERT_TRUE(
      raw.Send("POST /api/getplacebyname.php HTTP/1.1\r\nHost: t\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\nExpect: 100-continue\r\nContent-Length: " +
               std::to_string(search.size()) + "\r\n\r\n"));
  auto go = raw.Read();
  ASSERT_TRUE(go);
  EXPECT_EQ(go->status, 100);
  ASSERT_TRUE(raw.Send(search));
  auto answer = raw.Read();
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->body.find(R"("status_code":"1")"), std::string::npos) << answer->body;

  // Three requests in one write get three answers, in order.
  ASSERT_TRUE(raw.Send(std::string(kPing) + "GET /media/nothing_here.png HTTP/1.1\r\nHost: t\r\n\r\n" + kPing));
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    auto next = raw.Read();
    ASSERT_TRUE(next) << i;
    statuses.push_back(next->status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 404, 200}));
}

// Polls the server's count of buffered bytes until `done` holds of it; false after a generous
// wait.
template <class Condition>
bool BufferedBytesReach(const WaymarkServer& server, Condition done) {
  for (auto end = Clock::now() + seconds(20); Clock::now() < end; std::this_thread::sleep_for(milliseconds(10))) {
    if (done(server.BufferedBytes())) return true;
  }
  return done(server.BufferedBytes());
}

constexpr size_t kMiB = size_t{1} << 20;

std::string BodyHead(size_t declared) {
  return "POST /api/signup.php HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " +
         std::to_string(declared) + "\r\n\r\n";
}

TEST_F(HttpLayerTest, BodiesAndUnreadAnswersShareOneMemoryBudget) {
  // Large buffers may fill three quarters of it: 27 MiB.
  constexpr size_t kBudget = 36 * kMiB;
  Restart([](ServerOptions& o) { o.memoryBudgetBytes = kBudget; });
  ASSERT_EQ(server_->MemoryBudget(), kBudget);
  const size_t declared = server_->Options().maxBodyBytes;

  // A body declared at the largest size and barely begun holds what arrived, not what was
  // declared: 120 of them would otherwise ask for 960 MiB.
  {
    auto begun = Open(120, 8, 40);
    for (auto& c : begun) ASSERT_TRUE(c->Send(BodyHead(declared) + std::string(1024, 'a')));
    ASSERT_TRUE(BufferedBytesReach(server_.Server(), [](size_t used) { return used >= size_t{120} * 1024; }))
        << server_->BufferedBytes();
    EXPECT_LT(server_->BufferedBytes(), 2 * kMiB);
  }
  ASSERT_TRUE(BufferedBytesReach(server_.Server(), [](size_t used) { return used == 0; })) << server_->BufferedBytes();

  // Bodies held open fill the budget's share for large buffers; the next is refused with
  // 503, while small requests are still served from the rest.
  {
    const std::string part = BodyHead(declared) + std::string(declared - declared / 16, 'a');
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
      held.push_back(std::make_unique<RawConnection>(Address(9, 1), server_->Port()));
      ASSERT_TRUE(held.back()->Send(part)) << i;
      // Past half its length a body has taken its declared length.
      ASSERT_TRUE(BufferedBytesReach(server_.Server(), [&](size_t used) { return used >= (i + 1) * declared; }))
          << i << ": " << server_->BufferedBytes();
    }
    RawConnection fourth(Address(9, 2), server_->Port());
    fourth.Send(part);  // the server may stop reading it before all of it is sent
    auto refused = fourth.Read(seconds(20));
    ASSERT_TRUE(refused) << "a body past the budget was neither refused nor answered";
    EXPECT_EQ(refused->status, 503);
    EXPECT_NE(refused->head.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(refused->body, R"({"message":"The server is busy, please try again","status_code":"0"})");
    // A whole body is counted twice while its handler runs: the form it is read into too.
    RawConnection whole(Address(9, 4), server_->Port());
    const std::string twoMiB(2 * kMiB, 'a');
    whole.Send(BodyHead(twoMiB.size()) + twoMiB);
    auto wholeRefused = whole.Read(seconds(20));
    ASSERT_TRUE(wholeRefused);
    EXPECT_EQ(wholeRefused->status, 503);
    auto ping = Ping(Address(9, 3));
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 200);
    JsonDocument search = Post("getplacebyname.php", {{"user_id", ""}, {"sortby", "category"}, {"name", "Pyramid"}});
    EXPECT_EQ(search["status_code"].String().value_or(""), "1") << search.Dump();
  }
  ASSERT_TRUE(BufferedBytesReach(server_.Server(), [](size_t used) { return used == 0; })) << server_->BufferedBytes();

  // Answers that their clients never read are held against the same budget.
  const std::string big(12 * kMiB, 'p');
  {
    std::ofstream out(server_->Options().dataDir + "/media/big-answer.png", std::ios::binary);
    out << big;
  }
  const std::string get = "GET /media/big-answer.png HTTP/1.1\r\nHost: test\r\n\r\n";
  constexpr int kSmallReceiveBuffer = 64 * 1024;
  RawConnection first(Address(10, 1), server_->Port(), kSmallReceiveBuffer);
  RawConnection second(Address(10, 2), server_->Port(), kSmallReceiveBuffer);
  ASSERT_TRUE(first.Send(get));
  ASSERT_TRUE(BufferedBytesReach(server_.Server(), [&](size_t used) { return used >= big.size(); }))
      << server_->BufferedBytes();
  ASSERT_TRUE(second.Send(get));
  ASSERT_TRUE(BufferedBytesReach(server_.Server(), [&](size_t used) { return used >= 2 * big.size(); }));
  RawConnection third(Address(10, 3), server_->Port());
  ASSERT_TRUE(third.Send(get));
  auto busy = third.Read(seconds(20));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  // Once read, an answer gives its bytes back.
  auto whole = first.Read(seconds(60));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body.size(), big.size());
  ASSERT_TRUE(BufferedBytesReach(server_.Server(), [&](size_t used) { return used < big.size() + kMiB; }))
      << server_->BufferedBytes();
}

}  // namespace
}  // namespace server::testing
