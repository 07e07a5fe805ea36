#pragma once
// The desktop's gallery picker: it asks for one picture and answers with the path of the
// file chosen, or with none when the pick is cancelled. Answers given through SetNextPick and
// Cancel (a scenario, the in-app list, a file dropped on the window) come first; a pick they
// leave open goes to the chooser, when one is set: in a window, the desktop's file chooser,
// or where there is none the list of the user's pictures folder, which the app shows and
// answers. Answers are delivered only by Poll, on the main thread.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Task.h"
#include "platform/gallery/Permission.h"
#include "platform/gallery/PicturesFolder.h"

namespace platform::gallery {

class ImagePicker {
 public:
  using Callback = std::function<void(const std::string& path)>;  // empty path: cancelled

  struct Request {
    std::string title;
    std::string mime;
    std::uint64_t pick = 0;  // counts the picks opened, so a later one is told apart
  };

  // The pictures the app offers in a list of its own for the open pick.
  struct PictureList {
    std::filesystem::path folder;
    PictureFiles files;
    std::uint64_t pick = 0;  // the pick it answers
  };

  // What a chooser ends with: a file, a cancel, or a list for the app to offer instead.
  struct ChooserAnswer {
    enum class Kind { Chosen, Cancelled, InAppList };
    Kind kind = Kind::Cancelled;
    std::string path;
    PictureList list;
  };
  // Starts choosing for `request` off the main thread; the task is dropped (asked to stop)
  // when the pick is answered another way first.
  using Chooser = std::function<Task<ChooserAnswer>(const Request& request)>;

  // How many pictures the in-app list holds at most.
  static constexpr std::size_t kListLimit = 500;

  // The desktop's: the file chooser of the XDG desktop portal, else the pictures folder's list.
  static Chooser DesktopChooser();

  // Opens a pick for one picture. Returns the permission result: only when it is Granted
  // does `callback` run later (from Poll), once. While a pick is open, another one is
  // answered with no path.
  Permission PickImage(Callback callback, std::string_view title, std::string_view mime);

  // The answer to the open pick, or to the next one if none is open; answers queue up in
  // order.
  void SetNextPick(std::string path);
  void Cancel();

  // Who answers picks that nothing answered beforehand; none (the default) leaves them open
  // for SetNextPick and Cancel.
  void UseChooser(Chooser chooser);

  // A file dropped on the window: the answer to the open pick; with none open it waits for
  // the next pick (HasDrop), until DiscardDrop.
  void Drop(std::string path);
  bool HasDrop() const;
  void DiscardDrop();

  // The permission state; Granted unless set. ShouldAsk asks at the next pick, and the
  // question is answered by SetAskAnswer (granted unless set).
  void SetPermission(Permission permission);
  void SetAskAnswer(bool grant);
  Permission CheckPermission() const;

  bool Busy() const;
  std::optional<Request> OpenRequest() const;  // what the open pick asks for
  // The list the app should offer for the open pick, once the chooser asked for it.
  std::optional<PictureList> OpenList() const;

  // Takes the chooser's answer and runs the callbacks of answered picks. Call on the main
  // thread once a frame.
  void Poll();

 private:
  struct Delivery {
    Callback callback;
    std::string path;
  };

  void MatchLocked();
  void AnswerLocked(std::string path);

  mutable std::mutex mutex_;
  Permission permission_ = Permission::Granted;
  bool askAnswer_ = true;
  std::uint64_t picks_ = 0;
  std::optional<Request> open_;
  Callback openCallback_;
  std::deque<std::string> answers_;  // an empty text is a cancel
  std::deque<Delivery> deliveries_;
  std::optional<std::string> dropped_;
  Chooser chooser_;
  Task<ChooserAnswer> choosing_;  // the chooser's work for the open pick
  std::optional<PictureList> list_;
};

}  // namespace platform::gallery
