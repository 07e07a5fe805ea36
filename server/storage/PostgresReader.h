#pragma once
// A PostgreSQL connection that an I/O thread reads through without ever blocking: a query goes
// out, and its rows come back while the thread serves its other connections, so the query
// needs no worker and no hand-over between threads. One statement, prepared when the
// connection opens; its runs go out as they come, in libpq's pipeline mode, without waiting
// for those before them, and their rows come back in the same order.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "server/storage/Statement.h"

struct pg_conn;
struct pg_result;

namespace server {

class HttpListener;

class PostgresReader {
 public:
  enum class Param { kReal, kInteger };
  // The rows of one run as a statement stepped through them, or null when the run failed or
  // the connection broke: the caller then reads elsewhere.
  using Done = std::function<void(Statement* rows)>;

  // Connects (blocking), as application "waymark-server PID I/O reader", and prepares `sql`, written as the server's
  // other statements are
  // (?N parameters), whose parameters take the types in `params`.
  static platform::Result<std::unique_ptr<PostgresReader>> Open(const std::string& url, std::string_view sql,
                                                                const std::vector<Param>& params);
  ~PostgresReader();
  PostgresReader(const PostgresReader&) = delete;
  PostgresReader& operator=(const PostgresReader&) = delete;

  // Parameter values as the server's other statements send them.
  static std::string Text(double value);
  static std::string Text(int64_t value);

  // Runs the statement with `values` and calls `done` on I/O thread `ioThread` of `http`, the
  // one this is called on (always the same one). False, and `done` never called, when the
  // connection is broken or too many runs wait already.
  bool Run(HttpListener& http, int ioThread, std::vector<std::string> values, Done done);
  // Forgets the runs waiting, without calling them: for the listener's teardown.
  void DropWaiting();

  static constexpr size_t kMostWaiting = 256;

 private:
  PostgresReader() = default;
  // Runs `step`, and fails the connection should it throw.
  void Guarded(const std::function<void()>& step);
  void SendWaiting();
  void Flush();
  void AwaitRows();
  void Receive();
  void Fail();

  struct Ask {
    std::vector<std::string> values;
    Done done;
  };
  pg_conn* connection_ = nullptr;
  int socket_ = -1;
  int params_ = 0;
  HttpListener* http_ = nullptr;
  int ioThread_ = -1;
  std::deque<Ask> waiting_;  // the first `sent_` are on the wire
  size_t sent_ = 0;
  bool reading_ = false;  // waiting for rows
  bool writing_ = false;  // waiting for room to send the rest of the runs
  bool broken_ = false;
  pg_result* result_ = nullptr;  // of the run on the wire, until its end is read
};

}  // namespace server
