#pragma once
// The desktop's gallery picker: it asks for one picture and answers with the path of the
// file chosen, or with none when the pick is cancelled. On the desktop the answer comes
// from the app (a path typed or dropped in) or from a scenario, through SetNextPick and
// Cancel; answers are delivered only by Poll, on the main thread.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gallery/Permission.h"

namespace platform::gallery {

class ImagePicker {
 public:
  using Callback = std::function<void(const std::string& path)>;  // empty path: cancelled

  struct Request {
    std::string title;
    std::string mime;
  };

  // Opens a pick for one picture. Returns the permission result: only when it is Granted
  // does `callback` run later (from Poll), once. While a pick is open, another one is
  // answered with no path.
  Permission PickImage(Callback callback, std::string_view title, std::string_view mime);

  // The answer to the open pick, or to the next one if none is open; answers queue up in
  // order.
  void SetNextPick(std::string path);
  void Cancel();

  // The permission state; Granted unless set. ShouldAsk asks at the next pick, and the
  // question is answered by SetAskAnswer (granted unless set).
  void SetPermission(Permission permission);
  void SetAskAnswer(bool grant);
  Permission CheckPermission() const;

  bool Busy() const;
  std::optional<Request> OpenRequest() const;  // what the open pick asks for

  // Runs the callbacks of answered picks. Call on the main thread once a frame.
  void Poll();

 private:
  struct Delivery {
    Callback callback;
    std::string path;
  };

  void MatchLocked();

  mutable std::mutex mutex_;
  Permission permission_ = Permission::Granted;
  bool askAnswer_ = true;
  std::optional<Request> open_;
  Callback openCallback_;
  std::deque<std::string> answers_;  // an empty text is a cancel
  std::deque<Delivery> deliveries_;
};

}  // namespace platform::gallery
