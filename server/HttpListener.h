#pragma once
// The server's HTTP/1.1 front: a few I/O threads accept connections and read and write them
// without ever blocking, so a client that sends slowly or sits idle costs a socket and a
// little memory, not a thread. A complete request is handed to a separate pool of workers,
// where the handler may block (SQLite), unless the quick answer gives it an answer on the I/O
// thread at once; the answer is written back asynchronously.
//
// Every connection runs on deadlines: its header must arrive in full within `headerTime`, its
// body within `bodyTime`, an answer must be taken within `writeTime`, and a kept-alive
// connection that starts no new request within `keepAlive` is closed. A body larger than
// `maxBodyBytes` is refused as soon as its Content-Length is read.
//
// Request bodies and answers waiting to be written share one budget of `memoryBudgetBytes`:
// a body grows as its bytes arrive and is refused with 503 when the budget has no room for
// them; an answer the budget cannot hold is replaced by a 503. A failed allocation ends the
// connection it happened on, never the process.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"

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

class HttpListener {
 public:
  HttpListener(HttpLimits limits, HttpHandler handler, HttpRefusal refusal, HttpQuickAnswer quick = {},
               HttpDeferredAnswer deferred = {});
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds HOST:PORT (0 picks a free port) with the system's largest backlog and starts the
  // threads; a failure when it cannot.
  // `beforeServing` runs once the port is bound and before the first request can arrive, so
  // what handlers read about the server (its address) is set before any of them runs.
  platform::Result<void> Start(const std::string& host, int port,
                               const std::function<void(int port)>& beforeServing = {});
  // Closes the listening socket and every open connection; returns once the handlers that
  // are running have finished. Requests not yet handed to a worker are dropped.
  void Stop();
  int Port() const { return port_; }
  // Runs `task` on I/O thread `ioThread` once it has done the work it has in hand: after the
  // handlers queued there now and the events its next look at the sockets finds ready, and
  // before it handles any of those. Call it on that thread, from a quick answer; the task is
  // dropped unrun when the listener stops first.
  void AfterBatch(int ioThread, std::function<void()> task);
  // Calls `ready` on I/O thread `ioThread` once descriptor `fd` (which stays its owner's) can
  // be read, or written when `forWriting`; with false when the wait ended otherwise. Call
  // Forget(fd) before closing it. Both only on that thread.
  void WhenReady(int ioThread, int fd, bool forWriting, std::function<void(bool ready)> ready);
  void Forget(int ioThread, int fd);
  // Runs in Stop once no I/O thread runs and before their contexts go: what holds replies or
  // waits for descriptors lets go of them there.
  void OnTeardown(std::function<void()> teardown);
  // Bytes of bodies and answers held now, and the most they may hold.
  size_t BufferedBytes() const;
  size_t MemoryBudget() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  int port_ = 0;
};

}  // namespace server
