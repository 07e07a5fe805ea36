#pragma once
// What a request and the network thread share. The network thread writes the outcome
// fields, then releases `done`; the main thread reads them only after acquiring it.
// Dropping the handle sets `cancelled`.
#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/BackgroundWork.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSettings.h"

namespace platform::web {

enum class RequestKind { Get, GetTexture, Post };

struct WebRequest::State : WorkState {
  // Fixed before Send().
  RequestKind kind = RequestKind::Get;
  std::string url;
  WebForm form;
  WebSettings settings;
  std::shared_ptr<const State> after;  // SendAfter: the request whose success lets this one go

  // Outcome: written by the network thread before `done` is released.
  Result result = Result::InProgress;
  long responseCode = 0;
  std::string error;
  std::string text;
  std::vector<std::uint8_t> bytes;
  TexturePtr texture;

  bool sent = false;  // main thread only

  // Network thread only, while the request waits or its transfer runs.
  std::string hostKey;  // scheme, host and port: transfers to one share its connections
  CURL* easy = nullptr;
  curl_mime* mime = nullptr;
  curl_slist* headers = nullptr;
  std::string statusLine;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::size_t maxBytes = 0;  // the body's cap for this kind of request
  bool overLimit = false;    // the body went past maxBytes
  int redirects = 0;         // followed by hand (forms only)
};

}  // namespace platform::web
