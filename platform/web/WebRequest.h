#pragma once
// One HTTP request run by the network layer (libcurl multi on its own thread). The main
// thread only starts it and polls IsDone(); nothing here ever blocks the frame. Dropping
// the handle cancels the transfer, so an answer never reaches a receiver that is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"
#include "platform/web/WebForm.h"

namespace platform::web {

enum class Result {
  InProgress,
  Success,           // an HTTP answer with a 1xx-3xx status
  ProtocolError,     // an HTTP answer with a 4xx or 5xx status; body and code are kept
  ConnectionError,   // no HTTP answer at all: refused, name not resolved, time-out, TLS
};

class WebRequest {
 public:
  static std::unique_ptr<WebRequest> Get(std::string url);
  // URL-encoded, or multipart/form-data when the form holds a file part.
  static std::unique_ptr<WebRequest> Post(std::string url, WebForm form);
  // A GET whose body is decoded (PNG or JPEG) into Texture() off the main thread.
  static std::unique_ptr<WebRequest> GetTexture(std::string url);

  ~WebRequest();  // cancels a transfer still running
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  void Send();  // hands the request to the network layer; once

  bool IsDone() const;
  Result GetResult() const;
  long ResponseCode() const;  // 0 without an HTTP answer
  // Error text: curl's own message for a connection error ("Couldn't connect to server",
  // "Could not resolve host: ...", "Operation timed out after ..."), the status line such
  // as "HTTP/1.1 404 Not Found" for a protocol error, empty on success.
  const std::string& Error() const;
  const std::string& Text() const;                   // the body, as received
  const std::vector<std::uint8_t>& Bytes() const;    // the body, as received
  TexturePtr Texture() const;  // GetTexture only: the decoded picture, or null
  const std::string& Url() const;
  // A fixed description of the request object for logs: method and kind, never URL or form.
  std::string Describe() const;

  struct State;  // shared with the network thread

 private:
  explicit WebRequest(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::web
