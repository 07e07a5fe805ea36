#include "platform/web/WebRequest.h"

#include <stdexcept>

#include "platform/web/NetworkLoop.h"
#include "platform/web/WebRequestState.h"

namespace platform::web {

namespace {

const std::string kNoText;
const std::vector<std::uint8_t> kNoBytes;

std::shared_ptr<WebRequest::State> MakeState(RequestKind kind, std::string url) {
  auto state = std::make_shared<WebRequest::State>();
  state->kind = kind;
  state->url = std::move(url);
  return state;
}

}  // namespace

WebRequest::WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::unique_ptr<WebRequest>(new WebRequest(MakeState(RequestKind::Get, std::move(url))));
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, WebForm form) {
  auto state = MakeState(RequestKind::Post, std::move(url));
  state->form = std::move(form);
  return std::unique_ptr<WebRequest>(new WebRequest(std::move(state)));
}

std::unique_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
  return std::unique_ptr<WebRequest>(new WebRequest(MakeState(RequestKind::GetTexture, std::move(url))));
}

WebRequest::~WebRequest() {
  if (state_->sent && !state_->done.load(std::memory_order_acquire)) NetworkLoop::Cancel(state_);
}

void WebRequest::Send() {
  if (state_->sent) return;
  state_->sent = true;
  state_->settings = GetWebSettings();
  BackgroundWork::Track(state_);  // the main loop waits for it in real time
  NetworkLoop::Submit(state_);
}

void WebRequest::SendAfter(const WebRequest& first) {
  if (state_->sent) return;
  // Either would leave this request waiting for good: an unsent request never ends, and a
  // picture's outcome is decided off the network thread.
  if (!first.state_->sent || first.state_->kind == RequestKind::GetTexture)
    throw std::logic_error("SendAfter needs a sent GET or POST to wait for");  // a programming error
  state_->after = first.state_;
  Send();
}

bool WebRequest::IsDone() const { return state_->done.load(std::memory_order_acquire); }

WebRequest::Result WebRequest::GetResult() const { return IsDone() ? state_->result : Result::InProgress; }

long WebRequest::ResponseCode() const { return IsDone() ? state_->responseCode : 0; }

// Until the network thread has released the outcome, its fields are still being written:
// readers get empty values instead of racing with it.
const std::string& WebRequest::Error() const { return IsDone() ? state_->error : kNoText; }

const std::string& WebRequest::Text() const { return IsDone() ? state_->text : kNoText; }

const std::vector<std::uint8_t>& WebRequest::Bytes() const { return IsDone() ? state_->bytes : kNoBytes; }

TexturePtr WebRequest::Texture() const { return IsDone() ? state_->texture : nullptr; }

const std::string& WebRequest::Url() const { return state_->url; }

std::string WebRequest::Describe() const {
  switch (state_->kind) {
    case RequestKind::Get:
      return "GET request";
    case RequestKind::GetTexture:
      return "GET texture request";
    case RequestKind::Post:
      return state_->form.HasFilePart() ? "POST form request (multipart)" : "POST form request (url-encoded)";
  }
  return "request";
}

}  // namespace platform::web
