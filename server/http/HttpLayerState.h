#pragma once
// The state the HTTP listener shares with its connections: the limits and handlers, the
// memory budget, the I/O threads and workers, and the count of open connections. Only the
// layer's own sources include this header: it brings in Asio.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http/ByteBudget.h"
#include "server/http/HttpTypes.h"

namespace server {

class HttpConnection;

struct HttpLayerState : std::enable_shared_from_this<HttpLayerState> {
  HttpLimits limits;
  HttpHandler handler;
  HttpRefusal refusal;
  HttpQuickAnswer quick;
  HttpDeferredAnswer deferred;
  std::function<void()> teardown;
  // For each I/O thread, the descriptors of others whose readiness it waits for, by number.
  std::vector<std::map<int, std::unique_ptr<boost::asio::posix::stream_descriptor>>> watched;
  std::unique_ptr<ByteBudget> budget;  // buffered bodies and answers of every connection
  std::string keepAliveValue;          // of every kept-alive answer's Keep-Alive line

  // One io_context per I/O thread: a connection lives on one of them for its whole life, so
  // its handlers never run at once and never hand work between I/O threads.
  std::vector<std::unique_ptr<boost::asio::io_context>> ios;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning;
  size_t nextIo = 0;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
  std::unique_ptr<boost::asio::steady_timer> acceptRetry;
  std::unique_ptr<boost::asio::thread_pool> workers;
  std::vector<std::thread> ioThreads;

  // Takes a place for a connection from `address` under both caps; false when it is over its
  // address's cap. At the total cap the connection that has waited longest on its client is
  // put in `evicted` to be closed, and the newcomer takes its place.
  bool Admit(const std::string& address, std::shared_ptr<HttpConnection>& evicted);
  void Release(const std::string& address, HttpConnection* connection);
  // A connection begins to wait on its client (for a header, a body, its next request), or
  // stops waiting (its request is being handled or answered). Called on its I/O thread.
  void Waiting(HttpConnection* connection);
  void Busy(HttpConnection* connection);
  void Accept();

  // The connections of one I/O thread that wait on their clients, the longest waiting first:
  // each lock is its thread's own but for a new client at the total cap, so marking a
  // request's start and end costs no wait on the other threads.
  struct WaitList {
    std::mutex mutex;
    HttpConnection* first = nullptr;
    HttpConnection* last = nullptr;
  };
  std::vector<std::unique_ptr<WaitList>> waitLists;  // one for each I/O thread

 private:
  // Takes `connection` out of `list` when it is in it; under the list's lock.
  static void RemoveWaiting(WaitList& list, HttpConnection* connection);

  std::mutex mutex_;
  std::map<std::string, int> perAddress_;
  int open_ = 0;
};

}  // namespace server
