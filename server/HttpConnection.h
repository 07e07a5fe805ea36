#pragma once
// One accepted connection of the HTTP layer and the state it shares with its listener. Only
// the layer's own sources include this header: it brings in Asio and Beast.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpListener.h"

namespace server {

struct HttpListener::State : std::enable_shared_from_this<HttpListener::State> {
  HttpLimits limits;
  HttpHandler handler;
  HttpRefusal refusal;
  HttpQuickAnswer quick;
  std::string keepAliveValue;  // of every kept-alive answer's Keep-Alive line

  // One io_context per I/O thread: a connection lives on one of them for its whole life, so
  // its handlers never run at once and never hand work between I/O threads.
  std::vector<std::unique_ptr<boost::asio::io_context>> ios;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning;
  size_t nextIo = 0;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
  std::unique_ptr<boost::asio::steady_timer> acceptRetry;
  std::unique_ptr<boost::asio::thread_pool> workers;
  std::vector<std::thread> ioThreads;

  // Takes a place for a connection from `address` under both caps; false when it is over one.
  bool Admit(const std::string& address);
  void Release(const std::string& address);
  void Accept();

 private:
  std::mutex mutex_;
  std::map<std::string, int> perAddress_;
  int open_ = 0;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(std::shared_ptr<HttpListener::State> state, boost::asio::ip::tcp::socket&& socket, std::string peer);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void Start();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void AwaitNextRequest();
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnBody(boost::beast::error_code ec);
  void Handle();
  void Answer(HttpResponse answer, bool keepAlive, bool headOnly);
  void OnWritten(boost::beast::error_code ec, bool keepAlive);
  // Answers `status` from the listener's refusal and closes the connection after it.
  void Refuse(int status);
  // After a last answer: stop sending, then read and drop what the client still sends, so
  // that closing does not reset the connection before the client has read the answer.
  void Linger();
  void Drain();
  void Close();

  std::shared_ptr<HttpListener::State> state_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  // The answer being written: its status line and header, and its body.
  std::string head_;
  std::string body_;
  boost::beast::http::response<boost::beast::http::empty_body> continue_;
  std::string peer_;
  size_t drainLeft_ = 0;
};

}  // namespace server
