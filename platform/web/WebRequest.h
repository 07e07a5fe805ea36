#pragma once
// One HTTP request run by the network layer (libcurl multi on its own thread). The main
// thread only starts it and polls IsDone(); nothing here ever blocks the frame. Dropping
// the handle cancels the transfer, so an answer never reaches a receiver that is gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"
#include "platform/web/WebForm.h"

namespace platform::web {

class WebRequest {
 public:
  // Where the request stands. Not an error type: callers branch on it as the app's own rules
  // say (the backend's answers with a 4xx or 5xx status still go to their callback, a picture
  // download treats them as failed), and Error() holds the text for either kind of failure.
  enum class Result {
    InProgress,
    Success,          // an HTTP answer with a 1xx-3xx status
    ProtocolError,    // an HTTP answer with a 4xx or 5xx status; body and code are kept
    ConnectionError,  // no HTTP answer at all: refused, name not resolved, time-out, TLS
  };

  // An answer past these ends the request as a connection error that says so: a server that
  // streams without end must not grow the app until it runs out of memory.
  static constexpr std::size_t kMaxBodyBytes = std::size_t{16} * 1024 * 1024;
  static constexpr std::size_t kMaxPictureBytes = std::size_t{32} * 1024 * 1024;
  // A picture is decoded into 4 bytes a pixel: 4096 x 4096 is a 64 MiB texture.
  static constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{4096} * 4096;

  // Follows redirects; it sends no body, so any host may answer.
  static std::unique_ptr<WebRequest> Get(std::string url);
  // URL-encoded, or multipart/form-data when the form holds a file part. A redirect is
  // followed only within the URL's origin (a redirect elsewhere ends the request as a
  // connection error), and a form is never sent over plain http to a host other than
  // loopback unless WebSettings::allowInsecureHttp says so.
  static std::unique_ptr<WebRequest> Post(std::string url, WebForm form);
  // A GET whose body is decoded (PNG or JPEG) into Texture() off the main thread; a picture
  // that declares more than kMaxPicturePixels is refused before it is decoded.
  static std::unique_ptr<WebRequest> GetTexture(std::string url);

  ~WebRequest();  // cancels a transfer still running
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  void Send();  // hands the request to the network layer; once
  // Hands the request over to go out the moment `first` ends with Success, on the network
  // thread, so a check that gates a request costs no turn of the main loop in between. If
  // `first` ends any other way or is dropped, this request ends as a connection error and
  // is never sent. `first` must have been sent, and must not be a GetTexture.
  void SendAfter(const WebRequest& first);

  bool IsDone() const;
  Result GetResult() const;
  long ResponseCode() const;  // 0 without an HTTP answer
  // Error text: curl's own message for a connection error ("Couldn't connect to server",
  // "Could not resolve host: ...", "Operation timed out after ..."), the status line such
  // as "HTTP/1.1 404 Not Found" for a protocol error, empty on success.
  const std::string& Error() const;
  const std::string& Text() const;                 // the body, as received
  const std::vector<std::uint8_t>& Bytes() const;  // the body, as received
  TexturePtr Texture() const;                      // GetTexture only: the decoded picture, or null
  const std::string& Url() const;
  // A fixed description of the request object for logs: method and kind, never URL or form.
  std::string Describe() const;

  struct State;  // shared with the network thread

 private:
  explicit WebRequest(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::web
