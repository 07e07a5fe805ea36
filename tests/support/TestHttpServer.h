#pragma once
// A real HTTP server on 127.0.0.1 (cpp-httplib on its own thread) for tests and benchmarks:
// routes registered at any time, every request recorded with its form fields in order.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct RecordedField {
  std::string name;
  std::string value;  // the text, or the file's bytes
  bool isFile = false;
  std::string fileName;
  std::string contentType;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;        // the part after '?', still encoded
  std::string contentType;  // the request's Content-Type header
  std::string body;         // raw body; empty for multipart (the parts are in `fields`)
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<RecordedField> fields;  // url-encoded or multipart form, in the order sent
  int remotePort = 0;                 // tells connections apart

  const RecordedField* Field(std::string_view name) const;  // first with that name
  std::string Header(std::string_view name) const;          // case-insensitive
};

struct TestHttpServerOptions {
  std::size_t threads = 8;  // one per concurrent connection (cpp-httplib's model)
  int backlog = 1024;       // cpp-httplib listens with 5
  std::size_t keepAliveMaxCount = 100000;
};

class TestHttpServer {
 public:
  using Handler = std::function<void(const RecordedRequest&, httplib::Response&)>;

  explicit TestHttpServer(TestHttpServerOptions options = {});
  ~TestHttpServer();  // stops, closing kept-alive connections, and joins
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool IsListening() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(std::string_view path) const;  // "http://127.0.0.1:<port>" + path

  // Exact path match; a request without a route gets 404. Safe while the server runs.
  void Get(std::string path, Handler handler);
  void Post(std::string path, Handler handler);
  // A handler that answers with a fixed status and body.
  static Handler Reply(int status, std::string body, std::string contentType = "text/plain");

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();
  // Bounded waits, for tests that must know the server has seen something.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // For handlers that must be slow: sleeps unless the server stops first (false then).
  bool Pause(std::chrono::milliseconds duration) const;

  void Stop();

 private:
  class Server;
  void Dispatch(const std::string& method, RecordedRequest request, httplib::Response& response);

  std::unique_ptr<Server> server_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Handler> routes_;
  std::vector<RecordedRequest> requests_;
  bool stopping_ = false;

  std::thread thread_;
};

}  // namespace testsupport
