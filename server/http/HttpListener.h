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
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Result.h"
#include "server/http/HttpTypes.h"

namespace server {

struct HttpLayerState;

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

  // What the listener shares with its connections (server/http/HttpLayerState.h).
  using State = HttpLayerState;

 private:
  std::shared_ptr<State> state_;
  int port_ = 0;
};

}  // namespace server
