#pragma once
// One accepted connection of the HTTP layer. Only the layer's own sources include this
// header: it brings in Asio and Beast.
#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/http/ByteBudget.h"
#include "server/http/HttpLayerState.h"

namespace server {

// A request body that takes its memory from the server's budget as its bytes arrive, rather
// than reserving a declared length at the first byte: a client that announces a large body
// and sends little of it holds little.
struct BudgetedBody {
  struct value_type {
    std::string text;
    BudgetCharge charge;
    size_t expected = 0;      // the declared length, 0 when chunked
    bool overBudget = false;  // refused: the budget had no room for the next bytes
  };

  static std::uint64_t size(const value_type& body) { return body.text.size(); }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>& /*header*/, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
      body_.expected = length ? static_cast<size_t>(*length) : 0;
      ec = {};
    }

    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
      const size_t n = boost::asio::buffer_size(buffers);
      std::string& text = body_.text;
      const size_t need = text.size() + n;
      if (need > text.capacity()) {
        // Doubling, but never past the declared length: a body grows in a few steps and ends
        // no larger than it is.
        size_t grown = std::max(need, 2 * text.capacity());
        if (body_.expected >= need) grown = std::min(grown, body_.expected);
        if (!body_.charge.Resize(grown)) {
          body_.overBudget = true;
          ec = boost::beast::http::error::buffer_overflow;
          return 0;
        }
        try {
          text.reserve(grown);
        } catch (const std::bad_alloc&) {
          ec = boost::beast::http::error::buffer_overflow;
          return 0;
        }
      }
      for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
           ++it) {
        const boost::asio::const_buffer part = *it;
        text.append(static_cast<const char*>(part.data()), part.size());
      }
      ec = {};
      return n;
    }

    void finish(boost::beast::error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

// A connection's socket and stream are bound to the concrete executor of the I/O thread's
// io_context rather than Asio's type-erased one, which every operation would otherwise copy,
// query and destroy.
using HttpExecutor = boost::asio::io_context::executor_type;
using HttpSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, HttpExecutor>;
using HttpStream = boost::beast::basic_stream<boost::asio::ip::tcp, HttpExecutor, boost::beast::unlimited_rate_policy>;

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<HttpLayerState> state, HttpSocket&& socket, std::string peer, int ioThread);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void Start();
  // Closes the connection from any thread, on its own.
  void Evict();

 private:
  using Parser = boost::beast::http::request_parser<BudgetedBody>;

  void AwaitNextRequest();
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  void Handle();
  // Hands the request to a worker, whose answer comes back to this connection's I/O thread.
  void ToWorker(HttpRequest request, BudgetCharge bodyCharge, bool keepAlive, bool headOnly);
  // `charged`: the answer's bytes are taken from the budget first, and a 503 sent instead
  // when it has no room.
  void Answer(HttpResponse answer, bool keepAlive, bool headOnly, bool charged = true);
  void OnWritten(boost::beast::error_code ec, bool keepAlive);
  // Answers `status` from the listener's refusal and closes the connection after it.
  void Refuse(int status);
  // After a last answer: stop sending, then read and drop what the client still sends, so
  // that closing does not reset the connection before the client has read the answer.
  void Linger();
  void Drain();
  void Close();

  std::shared_ptr<HttpLayerState> state_;
  HttpStream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  // The answer being written: its status line and header, and its body.
  std::string head_;
  std::string body_;
  BudgetCharge answerCharge_;  // what head_ and body_ hold
  boost::beast::http::response<boost::beast::http::empty_body> continue_;
  std::string peer_;
  int ioThread_;  // the index of the I/O thread this connection lives on
  // Its place in its thread's WaitList, under that list's lock.
  friend struct HttpLayerState;
  bool waiting_ = false;
  HttpConnection* waitBefore_ = nullptr;
  HttpConnection* waitAfter_ = nullptr;
  std::chrono::steady_clock::time_point waitingSince_;
  size_t drainLeft_ = 0;
};

}  // namespace server
