#include "platform/web/NetworkLoop.h"

#include <charconv>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/engine/ImageCodec.h"

namespace platform::web {
namespace {

// Plain globals with constant initialisation: they stay usable while static destructors
// run, so a request dropped during process exit can still ask whether the loop lives.
std::mutex gLifetimeMutex;
NetworkLoop* gLoop = nullptr;
bool gShutDown = false;

constexpr int kIdleWaitMs = 1000;  // curl_multi_poll returns earlier for curl's own timers
constexpr long kMaxRedirects = 10;
constexpr const char* kUserAgent = "waymark";

long OrDefault(long value, long fallback) { return value > 0 ? value : fallback; }

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
    line.remove_suffix(1);
  }
  return line;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<WebRequest::State*>(user);
  const size_t length = size * count;
  state->bytes.insert(state->bytes.end(), reinterpret_cast<const std::uint8_t*>(data),
                      reinterpret_cast<const std::uint8_t*>(data) + length);
  return length;
}

// Keeps the last status line seen: interim answers (100 Continue) and redirects come first.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<WebRequest::State*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) state->statusLine = std::string(TrimLineEnd(line));
  return length;
}

std::string StatusFallback(long code) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, code);
  (void)ec;
  return "HTTP " + std::string(digits, end);
}

void SetEnded(WebRequest::State& state, Result result, std::string error) {
  state.result = result;
  state.error = std::move(error);
  state.done.store(true, std::memory_order_release);
}

constexpr long kMaxConnectionsPerHost = 8;

}  // namespace

NetworkLoop::NetworkLoop() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  // A burst of requests to one host queues on a few kept-alive connections instead of
  // opening one each: a server with a thread per connection would otherwise run out of
  // threads and leave the rest waiting for idle connections to time out.
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  thread_ = std::thread([this] { Run(); });
}

NetworkLoop::~NetworkLoop() {
  {
    std::lock_guard lifetime(gLifetimeMutex);
    gLoop = nullptr;
    gShutDown = true;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(multi_);
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(multi_);
  curl_global_cleanup();
}

NetworkLoop& NetworkLoop::Instance() {
  static NetworkLoop loop;
  return loop;
}

void NetworkLoop::Submit(StatePtr state) {
  std::lock_guard lifetime(gLifetimeMutex);
  if (gShutDown) {
    SetEnded(*state, Result::ConnectionError, "network layer stopped");
    return;
  }
  NetworkLoop& loop = Instance();
  gLoop = &loop;
  loop.Enqueue(std::move(state), false);
}

void NetworkLoop::Cancel(const StatePtr& state) {
  state->cancelled.store(true, std::memory_order_release);
  std::lock_guard lifetime(gLifetimeMutex);
  if (gLoop != nullptr) gLoop->Enqueue(state, true);
}

void NetworkLoop::Enqueue(StatePtr state, bool cancel) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    // The worker takes both queues whole after each wake-up, so only the first entry
    // since then needs to wake it; a burst of sends in one frame costs one wake-up.
    wake = submitted_.empty() && cancelled_.empty();
    (cancel ? cancelled_ : submitted_).push_back(std::move(state));
  }
  if (wake) curl_multi_wakeup(multi_);
}

void NetworkLoop::Run() {
  std::vector<StatePtr> submitted;
  std::vector<StatePtr> cancelled;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      submitted.swap(submitted_);
      cancelled.swap(cancelled_);
    }
    for (const StatePtr& state : cancelled) {
      if (state->easy != nullptr && running_.contains(state->easy)) Drop(state);
    }
    for (const StatePtr& state : submitted) {
      if (!state->cancelled.load(std::memory_order_acquire)) Start(state);
    }
    submitted.clear();
    cancelled.clear();

    int stillRunning = 0;
    curl_multi_perform(multi_, &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    }
    curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
  }
  AbortAll();
}

void NetworkLoop::Start(const StatePtr& statePtr) {
  WebRequest::State& state = *statePtr;
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    SetEnded(state, Result::ConnectionError, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    return;
  }
  state.easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, state.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  // URLs arrive in backend answers: never let one reach file:// or other schemes.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  const WebSettings defaults;
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   OrDefault(state.settings.connectTimeoutMs, defaults.connectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   OrDefault(state.settings.totalTimeoutMs, defaults.totalTimeoutMs));
  if (!state.settings.reuseConnections) curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  const long verify = state.settings.verifyTls ? 1L : 0L;
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verify);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verify * 2L);

  if (state.kind == RequestKind::Post) {
    // Without this curl holds larger bodies back for up to a second waiting for
    // "100 Continue", which many servers never send.
    state.headers = curl_slist_append(state.headers, "Expect:");
    if (state.form.HasFilePart()) {
      state.mime = curl_mime_init(easy);
      for (const FormPart& part : state.form.Parts()) {
        curl_mimepart* mimePart = curl_mime_addpart(state.mime);
        curl_mime_name(mimePart, part.name.c_str());
        if (part.isFile) {
          // A non-null pointer even for an empty file, so the part keeps its body.
          static const char kEmpty[] = "";
          const char* data =
              part.bytes.empty() ? kEmpty : reinterpret_cast<const char*>(part.bytes.data());
          curl_mime_data(mimePart, data, part.bytes.size());
          curl_mime_filename(mimePart, part.fileName.c_str());
          if (!part.contentType.empty()) curl_mime_type(mimePart, part.contentType.c_str());
        } else {
          curl_mime_data(mimePart, part.value.data(), part.value.size());
        }
      }
      curl_easy_setopt(easy, CURLOPT_MIMEPOST, state.mime);
    } else {
      const std::string body = state.form.UrlEncoded();
      state.headers =
          curl_slist_append(state.headers, "Content-Type: application/x-www-form-urlencoded");
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headers);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  const CURLMcode added = curl_multi_add_handle(multi_, easy);
  if (added != CURLM_OK) {
    std::string error = curl_multi_strerror(added);
    curl_easy_cleanup(easy);
    state.easy = nullptr;
    SetEnded(state, Result::ConnectionError, std::move(error));
    return;
  }
  running_.emplace(easy, statePtr);
}

void NetworkLoop::Finish(CURL* easy, CURLcode code) {
  const auto found = running_.find(easy);
  if (found == running_.end()) return;
  const StatePtr statePtr = found->second;
  WebRequest::State& state = *statePtr;

  long responseCode = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  Drop(statePtr);

  // A dropped request gets nothing; its state dies with the last reference.
  if (state.cancelled.load(std::memory_order_acquire)) return;

  state.responseCode = responseCode;
  if (code != CURLE_OK) {
    std::string error = state.errorBuffer[0] != '\0' ? std::string(state.errorBuffer)
                                                      : std::string(curl_easy_strerror(code));
    state.bytes.clear();
    SetEnded(state, Result::ConnectionError, std::string(TrimLineEnd(error)));
    return;
  }
  state.text.assign(state.bytes.begin(), state.bytes.end());
  if (responseCode >= 400) {
    SetEnded(state, Result::ProtocolError,
             state.statusLine.empty() ? StatusFallback(responseCode) : state.statusLine);
    return;
  }
  if (state.kind == RequestKind::GetTexture && responseCode >= 200 && responseCode < 300) {
    // A large picture takes milliseconds to decode: a worker does it, so the other transfers
    // go on meanwhile. The request is done (and counted in flight) until the decode ends.
    BackgroundWork::Submit([statePtr](std::stop_token) {
      if (statePtr->cancelled.load(std::memory_order_acquire)) return;
      DecodeResult decoded = DecodeImage(std::span<const std::uint8_t>(statePtr->bytes));
      if (decoded.texture) statePtr->texture = std::make_shared<const Texture>(std::move(*decoded.texture));
      SetEnded(*statePtr, Result::Success, std::string());
    });
    return;
  }
  SetEnded(state, Result::Success, std::string());
}

// Removing the easy handle closes its connection if the transfer was still running.
void NetworkLoop::Drop(const StatePtr& statePtr) {
  WebRequest::State& state = *statePtr;
  running_.erase(state.easy);
  curl_multi_remove_handle(multi_, state.easy);
  curl_easy_cleanup(state.easy);
  state.easy = nullptr;
  curl_mime_free(state.mime);
  state.mime = nullptr;
  curl_slist_free_all(state.headers);
  state.headers = nullptr;
}

void NetworkLoop::AbortAll() {
  while (!running_.empty()) {
    StatePtr state = running_.begin()->second;
    Drop(state);
    if (!state->cancelled.load(std::memory_order_acquire)) {
      SetEnded(*state, Result::ConnectionError, "network layer stopped");
    }
  }
  std::lock_guard lock(mutex_);
  for (const StatePtr& state : submitted_) {
    SetEnded(*state, Result::ConnectionError, "network layer stopped");
  }
  submitted_.clear();
  cancelled_.clear();
}

}  // namespace platform::web
