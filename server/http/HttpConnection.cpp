#include "server/http/HttpConnection.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <cctype>
#include <limits>
#include <string_view>
#include <utility>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool IsHttpError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::need_more).category();
}

// Beast 1.74 speaks boost::string_view.
std::string_view View(beast::string_view text) { return {text.data(), text.size()}; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether the header text read so far declares a Content-Length of digits too many for 64
// bits: the parser refuses such a length as malformed, but it is over any limit.
bool DeclaresUnboundedLength(std::string_view head) {
  constexpr std::string_view kName = "content-length:";
  for (std::size_t line = 0; line < head.size();) {
    const std::size_t end = std::min(head.find("\r\n", line), head.size());
    const std::string_view text = head.substr(line, end - line);
    if (text.size() > kName.size() && EqualsNoCase(text.substr(0, kName.size()), kName)) {
      std::string_view value = text.substr(kName.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      return value.size() > 19 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    line = end + 2;
  }
  return false;
}

// Room for the status line and header of most answers, so that one allocation holds them.
constexpr size_t kHeadBytes = 256;

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

HttpConnection::HttpConnection(std::shared_ptr<HttpLayerState> state, HttpSocket&& socket, std::string peer,
                               int ioThread)
    : state_(std::move(state)),
      stream_(std::move(socket)),
      answerCharge_(state_->budget.get()),
      peer_(std::move(peer)),
      ioThread_(ioThread) {}

HttpConnection::~HttpConnection() { state_->Release(peer_, this); }

void HttpConnection::Start() { ReadHeader(); }

void HttpConnection::Evict() {
  asio::post(stream_.get_executor(), [self = shared_from_this()] { self->Close(); });
}

void HttpConnection::AwaitNextRequest() {
  // Bytes of a next request that came with the last one need no wait.
  if (buffer_.size() > 0) return ReadHeader();
  state_->Waiting(this);
  stream_.expires_after(state_->limits.keepAlive);
  stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
    if (ec) return self->Close();  // idle past the keep-alive time, or gone
    self->buffer_.commit(n);
    self->ReadHeader();
  });
}

void HttpConnection::ReadHeader() {
  state_->Waiting(this);
  parser_.emplace();
  parser_->get().body().charge = BudgetCharge(state_->budget.get());
  parser_->header_limit(static_cast<std::uint32_t>(state_->limits.maxHeaderBytes));
  // The body's limit is checked once the header is in, against its Content-Length, so that the
  // refusal can say "too large"; the parser's own limit then guards a chunked body.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(state_->limits.headerTime);
  http::async_read_header(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
}

void HttpConnection::OnHeader(beast::error_code ec) {
  if (ec) {
    // A request that cannot be parsed gets an answer; a peer that left or ran out of time
    // does not.
    if (ec == http::error::bad_content_length) {
      const auto data = buffer_.data();
      if (DeclaresUnboundedLength({static_cast<const char*>(data.data()), data.size()})) return Refuse(413);
    }
    if (IsHttpError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return Refuse(400);
    }
    return Close();
  }
  const auto& header = parser_->get();
  if (header.target().size() > state_->limits.maxTargetBytes) return Refuse(414);
  for (const auto& field : header) {
    if (field.name_string().size() + field.value().size() > state_->limits.maxHeaderLineBytes) return Refuse(400);
  }
  auto length = parser_->content_length();
  if (length && *length > state_->limits.maxBodyBytes) {
    drainLeft_ = static_cast<size_t>(std::min<std::uint64_t>(*length, 2 * state_->limits.maxBodyBytes));
    return Refuse(413);
  }
  parser_->body_limit(state_->limits.maxBodyBytes);
  auto expect = header.find(http::field::expect);
  if (expect != header.end() && EqualsNoCase(View(expect->value()), "100-continue") && !parser_->is_done()) {
    continue_ = {};
    continue_.version(11);
    continue_.result(http::status::continue_);
    stream_.expires_after(state_->limits.writeTime);
    return http::async_write(stream_, continue_, [self = shared_from_this()](beast::error_code wec, size_t) {
      if (wec) return self->Close();
      self->ReadBody();
    });
  }
  ReadBody();
}

void HttpConnection::ReadBody() {
  if (parser_->is_done()) return Handle();
  stream_.expires_after(state_->limits.bodyTime);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
}

void HttpConnection::OnBody(beast::error_code ec) {
  if (parser_->get().body().overBudget) {
    // The server holds as much as it may: this request is refused, and its client may retry.
    drainLeft_ = state_->limits.maxBodyBytes;
    return Refuse(503);
  }
  // The body's memory could not be had: this connection ends, the others go on.
  if (ec == http::error::buffer_overflow) return Close();
  if (ec == http::error::body_limit) {
    drainLeft_ = 2 * state_->limits.maxBodyBytes;
    return Refuse(413);
  }
  if (ec) {
    if (IsHttpError(ec) && ec != http::error::end_of_stream && ec != http::error::partial_message) {
      return Refuse(400);
    }
    return Close();
  }
  Handle();
}

void HttpConnection::Handle() {
  state_->Busy(this);
  stream_.expires_never();
  http::request<BudgetedBody> message = parser_->release();
  parser_.reset();
  HttpRequest request;
  request.method = std::string(View(message.method_string()));
  std::string_view target = View(message.target());
  size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
  auto contentType = message.find(http::field::content_type);
  if (contentType != message.end()) request.contentType = std::string(View(contentType->value()));
  request.body = std::move(message.body().text);
  // The body's bytes stay counted until the handler is done with them, twice over: the
  // handler reads a form into fields of its own beside the text.
  BudgetCharge bodyCharge = std::move(message.body().charge);
  if (!bodyCharge.Resize(2 * request.body.size())) {
    drainLeft_ = 0;
    return Refuse(503);
  }
  request.peer = peer_;
  request.ioThread = ioThread_;
  bool keepAlive = message.keep_alive();
  bool headOnly = message.method() == http::verb::head;
  if (state_->quick) {
    std::optional<HttpResponse> answer;
    try {
      answer = state_->quick(request);
    } catch (...) {
      answer = state_->refusal(500);
    }
    if (answer) return Answer(std::move(*answer), keepAlive, headOnly);
  }
  if (state_->deferred) {
    // The request stays here, with its charge, in case the deferred answer hands it on.
    struct Held {
      HttpRequest request;
      BudgetCharge charge;
    };
    auto held = std::make_shared<Held>(Held{std::move(request), std::move(bodyCharge)});
    bool taken = false;
    try {
      taken = state_->deferred(
          held->request, [self = shared_from_this(), held, keepAlive, headOnly](std::optional<HttpResponse> answer) {
            if (answer) {
              held->charge.Clear();
              return self->Answer(std::move(*answer), keepAlive, headOnly);
            }
            self->ToWorker(std::move(held->request), std::move(held->charge), keepAlive, headOnly);
          });
    } catch (...) {
      taken = false;
    }
    if (taken) return;
    return ToWorker(std::move(held->request), std::move(held->charge), keepAlive, headOnly);
  }
  ToWorker(std::move(request), std::move(bodyCharge), keepAlive, headOnly);
}

void HttpConnection::ToWorker(HttpRequest request, BudgetCharge bodyCharge, bool keepAlive, bool headOnly) {
  // The handler may block on the database: it runs on a worker, and the answer comes back to
  // this connection's I/O thread to be written.
  asio::post(*state_->workers, [self = shared_from_this(), request = std::move(request),
                                bodyCharge = std::move(bodyCharge), keepAlive, headOnly]() mutable {
    // Nothing may leave a worker's task: an exception there would end the process.
    try {
      HttpResponse answer;
      try {
        answer = self->state_->handler(request);
      } catch (...) {
        answer = self->state_->refusal(500);
      }
      request = {};
      bodyCharge.Clear();
      asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keepAlive, headOnly]() mutable {
        self->Answer(std::move(answer), keepAlive, headOnly);
      });
    } catch (...) {
      // Out of memory for the answer: the connection ends, on its own thread.
      asio::post(self->stream_.get_executor(), [self] { self->Close(); });
    }
  });
}

void HttpConnection::Answer(HttpResponse answer, bool keepAlive, bool headOnly, bool charged) {
  // The status line and header are written as text, with Beast's reason phrases, and go out
  // with the body in one gather write: Beast's serializer costs more than the answer's bytes.
  head_.clear();
  head_.reserve(kHeadBytes);
  head_ += "HTTP/1.1 ";
  head_ += std::to_string(answer.status);
  head_ += ' ';
  head_ += View(http::obsolete_reason(static_cast<http::status>(answer.status)));
  head_ += "\r\n";
  auto line = [this](std::string_view name, std::string_view value) {
    head_ += name;
    head_ += ": ";
    head_ += value;
    head_ += "\r\n";
  };
  const std::string length = std::to_string(answer.body.size());
  // Header lines in name order, as clients of this server have always seen them. Most answers
  // carry only the layer's own, whose order is known.
  if (answer.headers.empty()) {
    if (!keepAlive) line("Connection", "close");
    line("Content-Length", length);
    if (!answer.contentType.empty()) line("Content-Type", answer.contentType);
    if (keepAlive) line("Keep-Alive", state_->keepAliveValue);
  } else {
    std::vector<std::pair<std::string, std::string>> lines = std::move(answer.headers);
    if (keepAlive) {
      lines.emplace_back("Keep-Alive", state_->keepAliveValue);
    } else {
      lines.emplace_back("Connection", "close");
    }
    lines.emplace_back("Content-Length", length);
    if (!answer.contentType.empty()) lines.emplace_back("Content-Type", answer.contentType);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    for (const auto& [name, value] : lines) line(name, value);
  }
  head_ += "\r\n";
  body_ = headOnly ? std::string() : std::move(answer.body);
  if (charged && !answerCharge_.Resize(head_.size() + body_.size())) {
    // Answers waiting for slow readers hold as much as the server may give them: this one
    // is refused. The refusal is small and goes out without a charge.
    answerCharge_.Clear();
    head_.clear();
    body_.clear();
    HttpResponse busy;
    try {
      busy = state_->refusal(503);
    } catch (...) {
      busy.status = 503;
    }
    return Answer(std::move(busy), false, headOnly, false);
  }
  const std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
  stream_.expires_after(state_->limits.writeTime);
  asio::async_write(stream_, buffers, [self = shared_from_this(), keepAlive](beast::error_code ec, size_t) {
    self->OnWritten(ec, keepAlive);
  });
}

void HttpConnection::OnWritten(beast::error_code ec, bool keepAlive) {
  if (ec) return Close();
  // An idle connection keeps no answer's memory.
  head_ = std::string();
  body_ = std::string();
  answerCharge_.Clear();
  if (keepAlive) return AwaitNextRequest();
  Linger();
}

void HttpConnection::Refuse(int status) {
  parser_.reset();
  HttpResponse answer;
  try {
    answer = state_->refusal(status);
  } catch (...) {
    answer.status = status;
  }
  Answer(std::move(answer), false, false, false);
}

void HttpConnection::Linger() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) return Close();
  // What the client sent past the answer is dropped; bounded by bytes and by time.
  // A refused body may still be on its way in full; anything else gets the keep-alive time.
  constexpr size_t kSmallDrain = size_t{64} * 1024;
  stream_.expires_after(drainLeft_ > kSmallDrain ? state_->limits.bodyTime : state_->limits.keepAlive);
  drainLeft_ = std::max(drainLeft_, kSmallDrain);
  drainLeft_ -= std::min(drainLeft_, buffer_.size());
  buffer_.consume(buffer_.size());
  Drain();
}

void HttpConnection::Drain() {
  if (drainLeft_ == 0) return Close();
  constexpr size_t kChunk = 16384;
  stream_.async_read_some(buffer_.prepare(std::min(drainLeft_, kChunk)),
                          [self = shared_from_this()](beast::error_code ec, size_t n) {
                            if (ec) return self->Close();  // the client closed: done
                            self->buffer_.commit(n);
                            self->buffer_.consume(n);
                            self->drainLeft_ -= std::min(n, self->drainLeft_);
                            self->Drain();
                          });
}

void HttpConnection::Close() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
  stream_.close();
}

}  // namespace server
