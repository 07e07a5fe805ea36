#pragma once
// What the HTTP layer hands its handlers and takes back from them, and the limits it runs
// under: shared by the listener (server/http/HttpListener.h), its connections and the server.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
  std::string method;  // as sent: "GET", "POST", ...
  std::string path;    // the target up to '?', not decoded
  std::string query;   // after '?', without it
  std::string contentType;
  std::string body;
  std::string peer;  // the client's address
  // The I/O thread that read it, from 0 to HttpLimits::ioThreads - 1: a quick answer may keep
  // state of its own for each thread, which no other thread then touches.
  int ioThread = 0;
};

struct HttpResponse {
  int status = 200;
  std::string contentType;
  // Further header lines, written after the ones the layer sets.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct HttpLimits {
  int ioThreads = 2;
  int workers = 16;
  std::chrono::seconds headerTime{10};
  std::chrono::seconds bodyTime{60};
  std::chrono::seconds writeTime{60};
  std::chrono::seconds keepAlive{2};
  size_t maxBodyBytes = size_t{8} * 1024 * 1024;
  // The whole header, its request target, and any one header line.
  size_t maxHeaderBytes = size_t{16} * 1024;
  size_t maxTargetBytes = 8192;
  size_t maxHeaderLineBytes = 8192;
  // Connections one client address may hold open, and all clients together; a connection
  // over either cap is closed as soon as it is accepted.
  int maxConnectionsPerAddress = 64;
  int maxConnections = 8192;
  // 0: a quarter of the machine's memory (DefaultMemoryBudget).
  size_t memoryBudgetBytes = 0;
};

// A quarter of the machine's physical memory: room for the database's cache, the workers'
// picture decodes and the rest of the process beside the buffered requests.
size_t DefaultMemoryBudget();

// Runs on a worker thread; may block.
using HttpHandler = std::function<HttpResponse(HttpRequest& request)>;
// Runs on the I/O thread before a request goes to a worker: the answer for a request that can
// be answered without waiting (the probe page; a read through a database connection that
// never waits for a lock), or nullopt to hand it to a worker. Must not block.
using HttpQuickAnswer = std::function<std::optional<HttpResponse>(const HttpRequest& request)>;
// Called once, on the I/O thread that read the request, with the answer that a deferred
// answer made later, or nullopt to hand the request to a worker after all.
using HttpReply = std::function<void(std::optional<HttpResponse> answer)>;
// Runs on the I/O thread when the quick answer passed: it may take the request to answer it
// later without blocking (a query sent to a database whose reply the I/O thread waits for with
// its sockets), returning true and calling `reply` then; false hands it to a worker now.
// Must not block. A reply never called drops the connection.
using HttpDeferredAnswer = std::function<bool(const HttpRequest& request, HttpReply reply)>;
// The answer for a request the layer refuses itself (400, 413, 414, 500); any thread.
using HttpRefusal = std::function<HttpResponse(int status)>;

}  // namespace server
