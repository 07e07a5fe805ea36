#include <algorithm>
#include <memory>
#include <vector>

#include "platform/web/WebRequestState.h"

namespace platform::web {
namespace {
// Main thread only, like every WebRequest call.
std::vector<std::weak_ptr<WebRequest::State>>& Sent() {
  static std::vector<std::weak_ptr<WebRequest::State>> sent;
  return sent;
}
}  // namespace

void RegisterSent(const std::shared_ptr<WebRequest::State>& state) { Sent().push_back(state); }

std::size_t RequestsInFlight() {
  auto& sent = Sent();
  // A dropped request's state may live on in the network thread a little: the handle's
  // cancellation flag says it no longer counts.
  std::erase_if(sent, [](const std::weak_ptr<WebRequest::State>& w) {
    auto s = w.lock();
    return !s || s->done.load(std::memory_order_acquire) || s->cancelled.load(std::memory_order_acquire);
  });
  return sent.size();
}

}  // namespace platform::web
