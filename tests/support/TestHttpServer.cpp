/*
 * Runs cpp-httplib on a thread of its own behind two catch-all handlers, one for GET and one for
 * POST, which turn a request into a RecordedRequest and pass it to Dispatch. Dispatch stores the
 * record, looks the route up by method and exact path, and runs the handler outside the lock.
 * Routes, records and the stop flag share mutex_, and changed_ wakes waiters when a record arrives
 * or the server stops. Connections go through a keep-alive loop over ConnectionStream, so Stop can
 * end them without waiting out their idle time.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>

namespace testsupport {
namespace {

constexpr int kIdlePollMs = 20;
constexpr int kIoTimeoutMs = 5000;
constexpr std::chrono::seconds kKeepAliveIdle{5};

// True means that the next call on the socket will not block, not that data is there: poll also
// reports a hang-up or an error. A poll interrupted by a signal starts over with the full timeout.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// One kept-alive connection. It buffers reads because cpp-httplib reads request lines a
// byte at a time, and it lives as long as the connection so pipelined bytes are kept.
class ConnectionStream : public httplib::Stream {
 public:
  explicit ConnectionStream(int fd) : fd_(fd) {}

  bool HasBuffered() const { return begin_ < end_; }

  bool is_readable() const override { return HasBuffered() || WaitFor(fd_, POLLIN, kIoTimeoutMs); }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, kIoTimeoutMs); }

  // Goes to the socket only when buffer_ is used up, so a call may return fewer bytes than asked
  // for. With 10 bytes buffered and size 4, it returns 4 and leaves 6 for the next call. Zero
  // means the peer closed, -1 a timeout or a failed recv.
  ssize_t read(char* ptr, size_t size) override {
    if (!HasBuffered()) {
      if (!WaitFor(fd_, POLLIN, kIoTimeoutMs)) return -1;
      const ssize_t got = ::recv(fd_, buffer_, sizeof buffer_, 0);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    }
    const size_t count = std::min(size, end_ - begin_);
    std::copy_n(buffer_ + begin_, count, ptr);
    begin_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      if (!is_writable()) return -1;
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
      // would by default end the whole process.
      const ssize_t n = ::send(fd_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      sent += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
  socket_t socket() const override { return fd_; }

 private:
  template <typename Query>
  void Address(Query query, std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (query(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(address.sin_port);
  }

  int fd_;
  char buffer_[16384];
  size_t begin_ = 0;
  size_t end_ = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding as a PHP backend does it: '+' is a space, %XX a byte.
std::string FormDecode(std::string_view text) {
  // A '%' without two hex digits after it is kept as it stands: "a%2Bb+c" gives "a+b c", while
  // "100%" comes out unchanged.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Splits on '&' and the first '=' before decoding, so an encoded %26 or %3D stays inside its name
// or value. Empty pairs are dropped and a name without '=' gets an empty value: "a=1&&b=x=y&c"
// gives a="1", b="x=y" and c="".
std::vector<RecordedField> ParseUrlEncoded(std::string_view body) {
  std::vector<RecordedField> fields;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    RecordedField field;
    field.name = FormDecode(pair.substr(0, eq));
    if (eq != std::string_view::npos) field.value = FormDecode(pair.substr(eq + 1));
    fields.push_back(std::move(field));
  }
  return fields;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

// cpp-httplib's own connection loop only notices a stop once an idle kept-alive connection
// times out (5 s). This one checks for the stop every few milliseconds, so a fixture ends
// at once even while a client still holds its connection open.
class TestHttpServer::Server : public httplib::Server {
 public:
  explicit Server(size_t keepAliveMax) : keepAliveMax_(keepAliveMax) {}

  // Calling listen on a socket that already listens replaces its backlog, so this has to come
  // after the bind.
  void Relisten(int backlog) { ::listen(svr_sock_, backlog); }
  void Halt() {
    halted_.store(true);
    stop();
  }

 private:
  // Occupies a pool thread for the whole life of the connection. The stream is made once, outside
  // the loop, because it may already hold the start of the next request.
  bool process_and_close_socket(socket_t fd) override {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ConnectionStream stream(fd);
    size_t remaining = keepAliveMax_;
    while (remaining > 0 && !halted_.load()) {
      if (!WaitForRequest(stream)) break;
      bool closed = false;
      // The halt flag is read again because a stop may have come during the wait; `last` makes
      // process_request answer with Connection: close.
      const bool last = remaining == 1 || halted_.load();
      std::string ip;
      int port = 0;
      stream.get_remote_ip_and_port(ip, port);
      const bool ok = process_request(stream, last, closed, [&](httplib::Request& request) {
        request.remote_addr = ip;
        request.remote_port = port;
      });
      if (!ok || closed || last) break;
      --remaining;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return true;
  }

  bool WaitForRequest(const ConnectionStream& stream) const {
    // Bytes already read into the stream are invisible to poll, so a pipelined request has to be
    // noticed here or it would sit until the idle limit.
    if (stream.HasBuffered()) return true;
    const auto deadline = std::chrono::steady_clock::now() + kKeepAliveIdle;
    // Polling in steps of kIdlePollMs lets an idle connection notice a halt within about 20 ms
    // instead of after the full five seconds.
    while (!halted_.load() && std::chrono::steady_clock::now() < deadline) {
      if (WaitFor(stream.socket(), POLLIN, kIdlePollMs)) return true;
    }
    return false;
  }

  size_t keepAliveMax_;
  std::atomic<bool> halted_{false};
};

const RecordedField* RecordedRequest::Field(std::string_view name) const {
  for (const RecordedField& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && StartsWithNoCase(key, name)) return value;
  }
  return {};
}

TestHttpServer::TestHttpServer(TestHttpServerOptions options)
    : server_(std::make_unique<Server>(options.keepAliveMaxCount)) {
  const size_t threads = std::max<size_t>(options.threads, 1);
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(options.keepAliveMaxCount);

  // cpp-httplib sends HEAD requests here too: they are recorded as HEAD but looked up among the
  // GET routes.
  server_->Get(".*", [this](const httplib::Request& in, httplib::Response& out) {
    RecordedRequest request;
    request.method = in.method;
    request.path = in.path;
    const size_t q = in.target.find('?');
    if (q != std::string::npos) request.query = in.target.substr(q + 1);
    for (const auto& header : in.headers) request.headers.push_back(header);
    request.remotePort = in.remote_port;
    Dispatch("GET", std::move(request), out);
  });
  // Taking a ContentReader means the body has not been read yet, so both branches drain it before
  // Dispatch.
  server_->Post(".*", [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& reader) {
    RecordedRequest request;
    request.method = in.method;
    request.path = in.path;
    request.contentType = in.get_header_value("Content-Type");
    for (const auto& header : in.headers) request.headers.push_back(header);
    request.remotePort = in.remote_port;
    if (in.is_multipart_form_data()) {
      reader(
          [&](const httplib::MultipartFormData& part) {
            RecordedField field;
            field.name = part.name;
            field.fileName = part.filename;
            field.contentType = part.content_type;
            field.isFile = !part.filename.empty();
            request.fields.push_back(std::move(field));
            return true;
          },
          [&](const char* data, size_t length) {
            // A part's data can come in several pieces, so each is appended to the field that the
            // header callback opened last.
            request.fields.back().value.append(data, length);
            return true;
          });
    } else {
      reader([&](const char* data, size_t length) {
        request.body.append(data, length);
        return true;
      });
      if (StartsWithNoCase(request.contentType, "application/x-www-form-urlencoded")) {
        request.fields = ParseUrlEncoded(request.body);
      }
    }
    Dispatch("POST", std::move(request), out);
  });

  port_ = server_->bind_to_any_port("127.0.0.1");
  // Without a port the thread is never started: IsListening reports false and Stop has nothing to
  // join.
  if (port_ <= 0) {
    port_ = 0;
    return;
  }
  server_->Relisten(options.backlog);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // cpp-httplib's stop() does nothing before the accept loop runs, which would leave a
  // quickly stopped server blocked in accept() forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
}

TestHttpServer::~TestHttpServer() { Stop(); }

// May be called again, as the destructor does after an explicit call. Handlers sleeping in Pause
// are woken before the join, which would otherwise wait for them. A handler must not call this, as
// it would wait for itself.
void TestHttpServer::Stop() {
  {
    // Without the lock, a Pause that has checked the flag but is not yet waiting would miss the
    // wake-up.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->Halt();
  if (thread_.joinable()) thread_.join();
}

std::string TestHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TestHttpServer::Get(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{"GET", std::move(path)}] = std::move(handler);
}

void TestHttpServer::Post(std::string path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[{"POST", std::move(path)}] = std::move(handler);
}

TestHttpServer::Handler TestHttpServer::Reply(int status, std::string body, std::string contentType) {
  return [status, body = std::move(body), contentType = std::move(contentType)](const RecordedRequest&,
                                                                                httplib::Response& response) {
    response.status = status;
    response.set_content(body, contentType.c_str());
  };
}

// The request is recorded before its handler runs, so WaitForRequests can return while the answer
// is still being made.
void TestHttpServer::Dispatch(const std::string& method, RecordedRequest request, httplib::Response& response) {
  Handler handler;
  {
    // The handler is copied out and called after the lock is released, because handlers may call
    // Pause or Requests, which take mutex_ themselves, and a slow one would hold up the other
    // connections.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const auto route = routes_.find({method, request.path});
    if (route != routes_.end()) handler = route->second;
  }
  changed_.notify_all();
  if (handler) {
    handler(request, response);
  } else {
    response.status = 404;
    response.set_content("no route", "text/plain");
  }
}

std::vector<RecordedRequest> TestHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t TestHttpServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void TestHttpServer::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

bool TestHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool TestHttpServer::Pause(std::chrono::milliseconds duration) const {
  std::unique_lock lock(mutex_);
  // wait_for yields the predicate's value, so true means a stop cut the pause short. New requests
  // signal changed_ too, but the predicate sends the thread back to wait out the remaining time.
  return !changed_.wait_for(lock, duration, [&] { return stopping_; });
}

}  // namespace testsupport
