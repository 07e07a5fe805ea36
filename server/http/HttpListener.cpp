#include "server/http/HttpListener.h"

#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <utility>

#include "server/http/AddressRate.h"
#include "server/http/HttpConnection.h"

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

size_t DefaultMemoryBudget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  constexpr size_t kFallback = size_t{1} << 30;
  if (pages <= 0 || pageSize <= 0) return kFallback;
  return static_cast<size_t>(pages) / 4 * static_cast<size_t>(pageSize);
}

bool HttpListener::State::Admit(const std::string& address, std::shared_ptr<HttpConnection>& evicted) {
  std::lock_guard lock(mutex_);
  int& mine = perAddress_[address];
  if (mine >= limits.maxConnectionsPerAddress) return false;
  if (open_ >= limits.maxConnections) {
    // Clients that hold connections and send nothing must not lock out every new one: the
    // connection that has waited longest on its client makes room.
    WaitList* oldest = nullptr;
    std::chrono::steady_clock::time_point since;
    for (const auto& list : waitLists) {
      std::lock_guard listLock(list->mutex);
      if (list->first != nullptr && (oldest == nullptr || list->first->waitingSince_ < since)) {
        oldest = list.get();
        since = list->first->waitingSince_;
      }
    }
    if (oldest != nullptr) {
      std::lock_guard listLock(oldest->mutex);
      // Still there unless its thread moved on meanwhile; one going away has no owner left.
      if (HttpConnection* first = oldest->first) {
        evicted = first->weak_from_this().lock();
        if (evicted) RemoveWaiting(*oldest, first);
      }
    }
    if (!evicted) {
      if (mine == 0) perAddress_.erase(address);
      return false;
    }
  }
  ++mine;
  ++open_;
  return true;
}

void HttpListener::State::RemoveWaiting(WaitList& list, HttpConnection* connection) {
  if (!connection->waiting_) return;
  (connection->waitBefore_ != nullptr ? connection->waitBefore_->waitAfter_ : list.first) = connection->waitAfter_;
  (connection->waitAfter_ != nullptr ? connection->waitAfter_->waitBefore_ : list.last) = connection->waitBefore_;
  connection->waitBefore_ = nullptr;
  connection->waitAfter_ = nullptr;
  connection->waiting_ = false;
}

void HttpListener::State::Waiting(HttpConnection* connection) {
  WaitList& list = *waitLists[static_cast<size_t>(connection->ioThread_)];
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(list.mutex);
  RemoveWaiting(list, connection);
  // The clock only moves on, so the newest waiter goes last and the list stays in order.
  connection->waitingSince_ = now;
  connection->waitBefore_ = list.last;
  (list.last != nullptr ? list.last->waitAfter_ : list.first) = connection;
  list.last = connection;
  connection->waiting_ = true;
}

void HttpListener::State::Busy(HttpConnection* connection) {
  WaitList& list = *waitLists[static_cast<size_t>(connection->ioThread_)];
  std::lock_guard lock(list.mutex);
  RemoveWaiting(list, connection);
}

void HttpListener::State::Release(const std::string& address, HttpConnection* connection) {
  Busy(connection);
  std::lock_guard lock(mutex_);
  auto it = perAddress_.find(address);
  if (it == perAddress_.end()) return;
  if (--it->second == 0) perAddress_.erase(it);
  --open_;
}

void HttpListener::State::Accept() {
  // Connections are dealt to the I/O threads in turn.
  const int index = static_cast<int>(nextIo++ % ios.size());
  asio::io_context& home = *ios[static_cast<size_t>(index)];
  acceptor->async_accept(home, [self = shared_from_this(), index](boost::system::error_code ec, HttpSocket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors or memory: try again shortly rather than spin.
      self->acceptRetry->expires_after(std::chrono::milliseconds(50));
      self->acceptRetry->async_wait([self](boost::system::error_code wait) {
        if (!wait) self->Accept();
      });
      return;
    }
    boost::system::error_code peerError;
    tcp::endpoint peer = socket.remote_endpoint(peerError);
    // An IPv6 subscriber is given a whole /64: its addresses share one count.
    std::string address = peerError ? std::string() : AddressRate::Key(peer.address().to_string());
    std::shared_ptr<HttpConnection> evicted;
    if (!peerError && self->Admit(address, evicted)) {
      if (evicted) evicted->Evict();
      // Answers are written whole; Nagle's wait for an ACK would only delay their last bytes.
      socket.set_option(tcp::no_delay(true), peerError);
      std::make_shared<HttpConnection>(self, std::move(socket), std::move(address), index)->Start();
    } else {
      socket.close(peerError);
    }
    self->Accept();
  });
}

HttpListener::HttpListener(HttpLimits limits, HttpHandler handler, HttpRefusal refusal, HttpQuickAnswer quick,
                           HttpDeferredAnswer deferred)
    : state_(std::make_shared<State>()) {
  state_->quick = std::move(quick);
  state_->deferred = std::move(deferred);
  if (limits.memoryBudgetBytes == 0) limits.memoryBudgetBytes = DefaultMemoryBudget();
  state_->limits = limits;
  state_->budget = std::make_unique<ByteBudget>(limits.memoryBudgetBytes);
  state_->keepAliveValue = "timeout=" + std::to_string(limits.keepAlive.count()) + ", max=1000000";
  state_->handler = std::move(handler);
  state_->refusal = std::move(refusal);
}

HttpListener::~HttpListener() { Stop(); }

void HttpListener::AfterBatch(int ioThread, std::function<void()> task) {
  // Posted from a handler of that thread, it waits in the thread's own queue and joins the
  // shared one after the reactor's turn already in it: the events that turn collects are
  // queued behind it.
  asio::post(*state_->ios[static_cast<size_t>(ioThread)], std::move(task));
}

void HttpListener::WhenReady(int ioThread, int fd, bool forWriting, std::function<void(bool ready)> ready) {
  auto& watched = state_->watched[static_cast<size_t>(ioThread)];
  std::unique_ptr<asio::posix::stream_descriptor>& descriptor = watched[fd];
  if (!descriptor) {
    descriptor = std::make_unique<asio::posix::stream_descriptor>(*state_->ios[static_cast<size_t>(ioThread)], fd);
  }
  descriptor->async_wait(
      forWriting ? asio::posix::stream_descriptor::wait_write : asio::posix::stream_descriptor::wait_read,
      [ready = std::move(ready)](boost::system::error_code ec) { ready(!ec); });
}

void HttpListener::Forget(int ioThread, int fd) {
  auto& watched = state_->watched[static_cast<size_t>(ioThread)];
  auto it = watched.find(fd);
  if (it == watched.end()) return;
  // The descriptor is its owner's to close; a wait still pending ends with false.
  it->second->cancel();
  static_cast<void>(it->second->release());
  watched.erase(it);
}

void HttpListener::OnTeardown(std::function<void()> teardown) { state_->teardown = std::move(teardown); }

size_t HttpListener::BufferedBytes() const { return state_->budget->Used(); }

size_t HttpListener::MemoryBudget() const { return state_->budget->Limit(); }

platform::Result<void> HttpListener::Start(const std::string& host, int port,
                                           const std::function<void(int port)>& beforeServing) {
  State& s = *state_;
  if (!s.ios.empty()) return platform::Failure("the HTTP listener is already running");
  const HttpLimits& limits = s.limits;
  int threads = limits.ioThreads < 1 ? 1 : limits.ioThreads;
  for (int i = 0; i < threads; ++i) {
    s.ios.push_back(std::make_unique<asio::io_context>(1));
    // Kept after a stop: a connection that outlives it still takes itself out of its list.
    if (s.waitLists.size() < s.ios.size()) s.waitLists.push_back(std::make_unique<State::WaitList>());
  }
  s.watched.resize(s.ios.size());
  asio::io_context& first = *s.ios.front();
  s.acceptor = std::make_unique<tcp::acceptor>(first);
  s.acceptRetry = std::make_unique<asio::steady_timer>(first);

  std::string bare = host;
  if (bare.size() > 1 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  boost::system::error_code ec;
  tcp::resolver resolver(first);
  auto found =
      resolver.resolve(bare, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    platform::Failure failure("cannot resolve " + host + ": " + ec.message());
    Stop();
    return failure;
  }
  tcp::endpoint endpoint = found.begin()->endpoint();
  s.acceptor->open(endpoint.protocol(), ec);
  if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  // SOMAXCONN: a burst of phones connecting at once waits in the kernel, not in SYN retries.
  if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    platform::Failure failure("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    Stop();
    return failure;
  }
  port_ = s.acceptor->local_endpoint(ec).port();
  if (beforeServing) beforeServing(port_);

  s.workers = std::make_unique<asio::thread_pool>(static_cast<size_t>(limits.workers < 1 ? 1 : limits.workers));
  for (auto& io : s.ios) s.keepRunning.push_back(asio::make_work_guard(*io));
  s.Accept();
  for (auto& io : s.ios) {
    s.ioThreads.emplace_back([context = io.get()] {
      // A handler that throws (out of memory) drops the connection it served, whose last
      // reference went with it; the thread goes on serving the others.
      for (;;) {
        try {
          context->run();
          return;
        } catch (...) {
        }
      }
    });
  }
  return {};
}

void HttpListener::Stop() {
  State& s = *state_;
  if (s.ios.empty()) return;
  // No I/O thread runs after this, so what is left can be torn down from here.
  s.keepRunning.clear();
  for (auto& io : s.ios) io->stop();
  for (std::thread& t : s.ioThreads) t.join();
  s.ioThreads.clear();
  if (s.workers) {
    s.workers->stop();
    s.workers->join();
  }
  // Replies held outside the layer hold connections, which must go while their contexts exist.
  if (s.teardown) s.teardown();
  for (auto& watched : s.watched) {
    for (auto& [fd, descriptor] : watched) static_cast<void>(descriptor->release());
    watched.clear();
  }
  boost::system::error_code ec;
  if (s.acceptor) s.acceptor->close(ec);
  // The workers' queue and then the I/O queues hold the last references to connections; they
  // are destroyed while every io_context their sockets belong to still exists.
  s.workers.reset();
  s.acceptRetry.reset();
  s.acceptor.reset();
  s.ios.clear();
  port_ = 0;
}

}  // namespace server
