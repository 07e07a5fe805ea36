#include "platform/web/NetworkLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/engine/BackgroundWork.h"
#include "platform/engine/ImageCodec.h"
#include "platform/web/PictureHeader.h"
#include "platform/web/UrlOrigin.h"

namespace platform::web {
namespace {

// Plain globals with constant initialisation: they stay usable while static destructors
// run, so a request dropped during process exit can still ask whether the loop lives.
std::mutex gLifetimeMutex;
NetworkLoop* gLoop = nullptr;
bool gShutDown = false;

constexpr int kIdleWaitMs = 1000;  // the timer curl asks for ends a wait earlier
constexpr long kMaxRedirects = 10;
constexpr std::size_t kSpareHandles = 16;  // kept for reuse (twice a host's connections); more are freed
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
  // Taking less than was offered makes curl end the transfer.
  if (length > state->maxBytes - state->bytes.size()) {
    state->overLimit = true;
    return 0;
  }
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

void SetEnded(WebRequest::State& state, WebRequest::Result result, std::string error) {
  state.result = result;
  state.error = std::move(error);
  BackgroundWork::MarkDone(state);
}

constexpr long kMaxConnectionsPerHost = 8;

// Requests to one host share its connections, whatever their path.
std::string HostKey(const std::string& url) {
  const Result<UrlOrigin> origin = UrlOrigin::Parse(url);
  return origin ? origin->Text() : url;
}

std::string MiB(std::size_t bytes) { return std::to_string(bytes / (std::size_t{1024} * 1024)) + " MiB"; }

std::string OverLimitText(const WebRequest::State& state) {
  return (state.kind == RequestKind::GetTexture ? "the picture is larger than " : "the answer is larger than ") +
         MiB(state.maxBytes);
}

// Empty when the picture may be decoded; else why not. Checked before the decode, which
// would allocate the whole picture from its header.
std::string PictureRefusal(std::span<const std::uint8_t> bytes) {
  const std::optional<PictureSize> size = ReadPictureSize(bytes);
  if (!size || std::uint64_t{size->width} * size->height <= WebRequest::kMaxPicturePixels) return {};
  return "picture too large: " + std::to_string(size->width) + " x " + std::to_string(size->height) +
         " pixels (at most " + std::to_string(WebRequest::kMaxPicturePixels) + ")";
}

// A form holds passwords and tokens: outside loopback it goes only over https.
std::string ClearTextRefusal(const WebRequest::State& state) {
  if (state.kind != RequestKind::Post || state.settings.allowInsecureHttp) return {};
  const Result<UrlOrigin> origin = UrlOrigin::Parse(state.url);
  if (!origin || !origin->InClear()) return {};
  return "refused to send a form over plain http to " + origin->Text() + ": the backend must use https";
}

}  // namespace

NetworkLoop::NetworkLoop() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  // A burst of requests to one host queues on a few kept-alive connections instead of
  // opening one each: a server with a thread per connection would otherwise run out of
  // threads and leave the rest waiting for idle connections to time out.
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
  // curl names the sockets to watch and when to call it back; the loop acts only on the
  // sockets that became ready, instead of curl checking every transfer on each pass.
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &NetworkLoop::OnSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &NetworkLoop::OnTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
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
  Wake();
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(multi_);
  if (wakeFd_ >= 0) close(wakeFd_);
  curl_global_cleanup();
}

NetworkLoop& NetworkLoop::Instance() {
  static NetworkLoop loop;
  return loop;
}

void NetworkLoop::Submit(StatePtr state) {
  std::lock_guard lifetime(gLifetimeMutex);
  if (gShutDown) {
    SetEnded(*state, WebRequest::Result::ConnectionError, "network layer stopped");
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
  if (wake) Wake();
}

void NetworkLoop::Wake() const {
  const std::uint64_t one = 1;
  // A full counter already means a wake-up is pending; nothing else can fail here.
  (void)!write(wakeFd_, &one, sizeof one);
}

int NetworkLoop::OnSocket(CURL* /*easy*/, curl_socket_t socket, int what, void* user, void* /*socketData*/) {
  auto& loop = *static_cast<NetworkLoop*>(user);
  if (what == CURL_POLL_REMOVE) {
    loop.sockets_.erase(socket);
    return 0;
  }
  short events = 0;
  if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
  if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
  loop.sockets_[socket] = events;
  return 0;
}

int NetworkLoop::OnTimer(CURLM* /*multi*/, long timeoutMs, void* user) {
  auto& loop = *static_cast<NetworkLoop*>(user);
  if (timeoutMs < 0) {
    loop.timerDue_.reset();
  } else {
    loop.timerDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  return 0;
}

// Sleeps until a watched socket is ready, curl's timer is due or the main thread wakes the
// loop, then hands curl what happened.
void NetworkLoop::WaitAndAct() {
  int waitMs = kIdleWaitMs;
  if (timerDue_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*timerDue_ - std::chrono::steady_clock::now());
    waitMs = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, kIdleWaitMs));
  }
  polled_.clear();
  polled_.push_back({wakeFd_, POLLIN, 0});
  for (const auto& [socket, events] : sockets_) polled_.push_back({socket, events, 0});
  const int ready = poll(polled_.data(), polled_.size(), waitMs);
  int running = 0;
  if (ready > 0) {
    if ((polled_[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      (void)!read(wakeFd_, &count, sizeof count);
    }
    for (std::size_t i = 1; i < polled_.size(); ++i) {
      const short revents = polled_[i].revents;
      if (revents == 0) continue;
      int action = 0;
      if ((revents & (POLLIN | POLLHUP)) != 0) action |= CURL_CSELECT_IN;
      if ((revents & POLLOUT) != 0) action |= CURL_CSELECT_OUT;
      if ((revents & (POLLERR | POLLNVAL)) != 0) action |= CURL_CSELECT_ERR;
      // A socket closed behind curl's back would make every poll return at once.
      if ((revents & POLLNVAL) != 0) sockets_.erase(polled_[i].fd);
      curl_multi_socket_action(multi_, polled_[i].fd, action, &running);
    }
  }
  if (timerDue_ && std::chrono::steady_clock::now() >= *timerDue_) {
    timerDue_.reset();
    curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
  }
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
    if (!cancelled.empty()) {
      mayRelease_ = true;  // a dropped first request ends what waits on it
      for (const StatePtr& state : cancelled) {
        if (state->easy != nullptr && running_.contains(state->easy)) Drop(state);
      }
      std::erase_if(waiting_, [](const StatePtr& state) { return state->cancelled.load(std::memory_order_acquire); });
    }
    for (StatePtr& state : submitted) {
      if (state->cancelled.load(std::memory_order_acquire)) continue;
      state->hostKey = HostKey(state->url);
      if (state->after) {
        chained_.push_back(std::move(state));
        mayRelease_ = true;  // its first request may have ended already
        continue;
      }
      waiting_.push_back(std::move(state));
      mayStart_ = true;  // a new request may go to a host with a connection free
    }
    submitted.clear();
    cancelled.clear();
    ReleaseChained();
    // Adding a transfer sets curl's timer to now: the wait below returns at once for it.
    StartWaiting();
    WaitAndAct();
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) Finish(message->easy_handle, message->data.result);
    }
    // Before the next wait, so a request released here starts in the same pass.
    ReleaseChained();
  }
  AbortAll();
}

void NetworkLoop::ReleaseChained() {
  if (!mayRelease_) return;
  mayRelease_ = false;
  std::erase_if(chained_, [this](StatePtr& state) {
    if (state->cancelled.load(std::memory_order_acquire)) return true;
    const WebRequest::State& first = *state->after;
    if (first.done.load(std::memory_order_acquire)) {
      if (first.result == WebRequest::Result::Success) {
        state->after.reset();
        waiting_.push_back(std::move(state));
        mayStart_ = true;
      } else {
        SetEnded(*state, WebRequest::Result::ConnectionError, "not sent: the request it waited for failed");
      }
      return true;
    }
    if (first.cancelled.load(std::memory_order_acquire)) {
      SetEnded(*state, WebRequest::Result::ConnectionError, "not sent: the request it waited for was cancelled");
      return true;
    }
    return false;
  });
}

void NetworkLoop::StartWaiting() {
  if (!mayStart_) return;
  mayStart_ = false;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if ((*it)->cancelled.load(std::memory_order_acquire)) {
      it = waiting_.erase(it);
      continue;
    }
    const auto found = runningPerHost_.find((*it)->hostKey);
    if (found != runningPerHost_.end() && found->second >= kMaxConnectionsPerHost) {
      ++it;
      continue;
    }
    const StatePtr state = std::move(*it);
    it = waiting_.erase(it);
    Start(state);
    if (state->done.load(std::memory_order_relaxed)) mayRelease_ = true;  // refused before it went out
  }
}

void NetworkLoop::Start(const StatePtr& statePtr) {
  WebRequest::State& state = *statePtr;
  if (std::string refusal = ClearTextRefusal(state); !refusal.empty()) {
    SetEnded(state, WebRequest::Result::ConnectionError, std::move(refusal));
    return;
  }
  CURL* easy = TakeHandle();
  if (easy == nullptr) {
    SetEnded(state, WebRequest::Result::ConnectionError, curl_easy_strerror(CURLE_OUT_OF_MEMORY));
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
  // A form's redirects are followed by hand, within its origin (FollowFormRedirect): curl
  // would post the form, token and password included, to wherever the answer points.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, state.kind == RequestKind::Post ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  state.maxBytes = state.kind == RequestKind::GetTexture ? WebRequest::kMaxPictureBytes : WebRequest::kMaxBodyBytes;
  // Ends an answer whose declared length is already too long before its body arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.maxBytes));
  const WebSettings defaults;
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   OrDefault(state.settings.connectTimeoutMs, defaults.connectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, OrDefault(state.settings.totalTimeoutMs, defaults.totalTimeoutMs));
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
          const char* data = part.bytes.empty() ? kEmpty : reinterpret_cast<const char*>(part.bytes.data());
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
      state.headers = curl_slist_append(state.headers, "Content-Type: application/x-www-form-urlencoded");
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
    GiveBack(easy);
    state.easy = nullptr;
    SetEnded(state, WebRequest::Result::ConnectionError, std::move(error));
    return;
  }
  running_.emplace(easy, statePtr);
  ++runningPerHost_[state.hostKey];
}

void NetworkLoop::Finish(CURL* easy, CURLcode code) {
  const auto found = running_.find(easy);
  if (found == running_.end()) return;
  const StatePtr statePtr = found->second;
  WebRequest::State& state = *statePtr;

  long responseCode = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  const bool redirect = code == CURLE_OK && responseCode >= 300 && responseCode < 400;
  if (redirect && state.kind == RequestKind::Post && FollowFormRedirect(statePtr, responseCode)) return;
  Drop(statePtr);

  // A dropped request gets nothing; its state dies with the last reference.
  if (state.cancelled.load(std::memory_order_acquire)) return;

  state.responseCode = responseCode;
  if (code != CURLE_OK) {
    std::string error =
        state.errorBuffer[0] != '\0' ? std::string(state.errorBuffer) : std::string(curl_easy_strerror(code));
    if (state.overLimit || code == CURLE_FILESIZE_EXCEEDED) error = OverLimitText(state);
    state.bytes.clear();
    SetEnded(state, WebRequest::Result::ConnectionError, std::string(TrimLineEnd(error)));
    return;
  }
  state.text.assign(state.bytes.begin(), state.bytes.end());
  if (responseCode >= 400) {
    SetEnded(state, WebRequest::Result::ProtocolError,
             state.statusLine.empty() ? StatusFallback(responseCode) : state.statusLine);
    return;
  }
  if (state.kind == RequestKind::GetTexture && responseCode >= 200 && responseCode < 300) {
    if (std::string refusal = PictureRefusal(state.bytes); !refusal.empty()) {
      state.bytes.clear();
      state.text.clear();
      SetEnded(state, WebRequest::Result::ConnectionError, std::move(refusal));
      return;
    }
    // A large picture takes milliseconds to decode: a worker does it, so the other transfers
    // go on meanwhile. The request is done (and counted in flight) until the decode ends.
    BackgroundWork::Submit([statePtr](std::stop_token) {
      if (statePtr->cancelled.load(std::memory_order_acquire)) return;
      Result<Texture> decoded = DecodeImage(std::span<const std::uint8_t>(statePtr->bytes));
      if (decoded) statePtr->texture = std::make_shared<const Texture>(std::move(*decoded));
      SetEnded(*statePtr, WebRequest::Result::Success, std::string());
    });
    return;
  }
  SetEnded(state, WebRequest::Result::Success, std::string());
}

// Sends the request again to where a redirect points when that lies within the form's own
// origin: 307 and 308 keep the method and the form, 301, 302 and 303 turn into a GET, as
// browsers do. False when the answer names no target; the caller then takes it as it is.
bool NetworkLoop::FollowFormRedirect(const StatePtr& statePtr, long responseCode) {
  WebRequest::State& state = *statePtr;
  char* location = nullptr;
  if (curl_easy_getinfo(state.easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || location == nullptr) {
    return false;
  }
  const std::string target = location;
  const Result<UrlOrigin> from = UrlOrigin::Parse(state.url);
  const Result<UrlOrigin> to = UrlOrigin::Parse(target);
  std::string refusal;
  if (!from || !to || !(*from == *to)) {
    refusal =
        "refused a redirect of a form to another origin: " + (to ? to->Text() : std::string("an unreadable address"));
  } else if (++state.redirects > kMaxRedirects) {
    refusal = "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed";
  }
  if (refusal.empty()) {
    curl_multi_remove_handle(multi_, state.easy);
    curl_easy_setopt(state.easy, CURLOPT_URL, target.c_str());
    if (responseCode != 307 && responseCode != 308) {
      curl_easy_setopt(state.easy, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(state.easy, CURLOPT_HTTPHEADER, nullptr);
    }
    state.bytes.clear();
    state.statusLine.clear();
    state.errorBuffer[0] = '\0';
    const CURLMcode added = curl_multi_add_handle(multi_, state.easy);
    if (added == CURLM_OK) return true;
    refusal = curl_multi_strerror(added);
  }
  Drop(statePtr);
  if (!state.cancelled.load(std::memory_order_acquire)) {
    SetEnded(state, WebRequest::Result::ConnectionError, std::move(refusal));
  }
  return true;
}

// Removing the easy handle closes its connection if the transfer was still running.
void NetworkLoop::Drop(const StatePtr& statePtr) {
  WebRequest::State& state = *statePtr;
  mayRelease_ = true;  // every transfer that ends passes here
  if (running_.erase(state.easy) > 0) {
    const auto host = runningPerHost_.find(state.hostKey);
    if (host != runningPerHost_.end() && --host->second <= 0) runningPerHost_.erase(host);
    mayStart_ = true;
  }
  curl_multi_remove_handle(multi_, state.easy);
  GiveBack(state.easy);
  state.easy = nullptr;
  curl_mime_free(state.mime);
  state.mime = nullptr;
  curl_slist_free_all(state.headers);
  state.headers = nullptr;
}

// A handle is kept from one transfer to the next, so a burst of requests does not allocate
// and free a handle and its transfer buffers for each.
CURL* NetworkLoop::TakeHandle() {
  if (spare_.empty()) return curl_easy_init();
  CURL* easy = spare_.back();
  spare_.pop_back();
  return easy;
}

void NetworkLoop::GiveBack(CURL* easy) {
  if (spare_.size() >= kSpareHandles) {
    curl_easy_cleanup(easy);
    return;
  }
  // Forgets every option of the last request; connections and caches stay with the multi.
  curl_easy_reset(easy);
  spare_.push_back(easy);
}

void NetworkLoop::AbortAll() {
  while (!running_.empty()) {
    StatePtr state = running_.begin()->second;
    Drop(state);
    if (!state->cancelled.load(std::memory_order_acquire)) {
      SetEnded(*state, WebRequest::Result::ConnectionError, "network layer stopped");
    }
  }
  for (const StatePtr& state : waiting_) {
    if (!state->cancelled.load(std::memory_order_acquire)) {
      SetEnded(*state, WebRequest::Result::ConnectionError, "network layer stopped");
    }
  }
  waiting_.clear();
  for (const StatePtr& state : chained_) {
    if (!state->cancelled.load(std::memory_order_acquire)) {
      SetEnded(*state, WebRequest::Result::ConnectionError, "network layer stopped");
    }
  }
  chained_.clear();
  for (CURL* easy : spare_) curl_easy_cleanup(easy);
  spare_.clear();
  std::lock_guard lock(mutex_);
  for (const StatePtr& state : submitted_) {
    SetEnded(*state, WebRequest::Result::ConnectionError, "network layer stopped");
  }
  submitted_.clear();
  cancelled_.clear();
}

}  // namespace platform::web
