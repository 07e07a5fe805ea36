/*
 * Takes requests for one picture and pairs each with an answer from a queue, a dropped file or a
 * chooser task. An opened pick sits in open_ until AnswerLocked moves its callback and path into
 * deliveries_; Poll then runs the callbacks. State is shared under mutex_, and the methods ending
 * in Locked expect the caller to hold it. Without regular calls to Poll, neither a finished
 * chooser task nor a waiting callback gets anywhere.
 */
#include "platform/gallery/ImagePicker.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/gallery/PortalFileChooser.h"

namespace platform::gallery {
namespace {
// The types the image loader reads, offered with the one a pick asks for.
std::vector<std::string> MimeTypesFor(std::string_view asked) {
  std::vector<std::string> types;
  if (!asked.empty()) types.emplace_back(asked);
  for (const char* readable : {"image/png", "image/jpeg"})
    if (std::find(types.begin(), types.end(), readable) == types.end()) types.emplace_back(readable);
  return types;
}
}  // namespace

ImagePicker::Chooser ImagePicker::DesktopChooser() {
  return [](const Request& request) {
    // Built before the task starts, so the task owns its texts: the request refers to open_, which
    // may be reset while the task runs.
    PortalChoice choice{request.title, "Pictures", MimeTypesFor(request.mime), {}};
    return Task<ChooserAnswer>::Start([choice = std::move(choice)](std::stop_token stop) {
      ChooserAnswer answer;
      Result<std::optional<std::string>> chosen = ChooseFileThroughPortal(choice, std::move(stop));
      if (chosen) {
        // Two layers: a Result holding an empty optional is a cancel, while a failed Result falls
        // through to the list below.
        answer.kind = chosen->has_value() ? ChooserAnswer::Kind::Chosen : ChooserAnswer::Kind::Cancelled;
        answer.path = chosen->value_or(std::string{});
        return answer;
      }
      answer.kind = ChooserAnswer::Kind::InAppList;
      answer.list.folder = PicturesFolder();
      answer.list.files = ListPictures(answer.list.folder, kListLimit);
      Debug::Log("photo picker: " + chosen.error() + "; offering the pictures in " + answer.list.folder.string());
      return answer;
    });
  };
}

Permission ImagePicker::PickImage(Callback callback, std::string_view title, std::string_view mime) {
  std::lock_guard lock(mutex_);
  // The answer is stored in permission_, so later picks do not ask again until SetPermission
  // brings ShouldAsk back.
  if (permission_ == Permission::ShouldAsk) permission_ = askAnswer_ ? Permission::Granted : Permission::Denied;
  // A refused pick leaves no trace: its callback is discarded, not called with an empty path.
  if (permission_ != Permission::Granted) return permission_;
  if (open_) {
    // One picker at a time, as on the phones: the second request gets no picture.
    deliveries_.push_back({std::move(callback), {}});
    return permission_;
  }
  // Numbers start at 1, so the default 0 in a Request or PictureList matches no opened pick.
  open_ = Request{std::string(title), std::string(mime), ++picks_};
  openCallback_ = std::move(callback);
  // Order matters: a queued answer wins over a dropped file, which then stays for a later pick,
  // and the chooser starts only if both left the pick open.
  MatchLocked();
  if (open_ && dropped_) {
    AnswerLocked(std::move(*dropped_));
    dropped_.reset();
  }
  // Runs with mutex_ held, so a chooser must return its task without calling back into this
  // picker.
  if (open_ && chooser_) choosing_ = chooser_(*open_);
  return permission_;
}

void ImagePicker::SetNextPick(std::string path) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(path));
  MatchLocked();
}

void ImagePicker::Cancel() { SetNextPick({}); }

void ImagePicker::UseChooser(Chooser chooser) {
  std::lock_guard lock(mutex_);
  chooser_ = std::move(chooser);
}

void ImagePicker::Drop(std::string path) {
  std::lock_guard lock(mutex_);
  if (open_) {
    AnswerLocked(std::move(path));
  } else {
    // Just one file waits: a second drop replaces the first.
    dropped_ = std::move(path);
  }
}

bool ImagePicker::HasDrop() const {
  std::lock_guard lock(mutex_);
  return dropped_.has_value();
}

void ImagePicker::DiscardDrop() {
  std::lock_guard lock(mutex_);
  dropped_.reset();
}

void ImagePicker::SetPermission(Permission permission) {
  std::lock_guard lock(mutex_);
  permission_ = permission;
}

void ImagePicker::SetAskAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  askAnswer_ = grant;
}

Permission ImagePicker::CheckPermission() const {
  std::lock_guard lock(mutex_);
  return permission_;
}

bool ImagePicker::Busy() const {
  std::lock_guard lock(mutex_);
  return open_.has_value();
}

std::optional<ImagePicker::Request> ImagePicker::OpenRequest() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::optional<ImagePicker::PictureList> ImagePicker::OpenList() const {
  std::lock_guard lock(mutex_);
  return list_;
}

void ImagePicker::MatchLocked() {
  if (!open_ || answers_.empty()) return;
  std::string path = std::move(answers_.front());
  answers_.pop_front();
  AnswerLocked(std::move(path));
}

// Needs mutex_ held and a pick open. It only queues the delivery, so no callback runs under the
// lock.
void ImagePicker::AnswerLocked(std::string path) {
  deliveries_.push_back({std::move(openCallback_), std::move(path)});
  open_.reset();
  openCallback_ = nullptr;
  // Answered another way: the chooser's dialog or list goes.
  choosing_.Cancel();
  list_.reset();
}

void ImagePicker::Poll() {
  std::deque<Delivery> ready;
  {
    std::lock_guard lock(mutex_);
    if (choosing_.IsDone()) {
      ChooserAnswer answer = choosing_.Take();
      // With no pick open the finished answer is taken and thrown away.
      if (open_) {
        switch (answer.kind) {
          case ChooserAnswer::Kind::Chosen:
            AnswerLocked(std::move(answer.path));
            break;
          case ChooserAnswer::Kind::Cancelled:
            AnswerLocked({});
            break;
          case ChooserAnswer::Kind::InAppList:
            // The chooser does not know the pick's number, so it is stamped here. The pick stays
            // open until a row, a drop or a cancel answers it.
            answer.list.pick = open_->pick;
            list_ = std::move(answer.list);
            break;
        }
      }
    }
    ready.swap(deliveries_);
  }
  // Outside the lock: a callback may open the next pick, which is delivered next frame.
  for (Delivery& delivery : ready) {
    if (delivery.callback) delivery.callback(delivery.path);
  }
}

}  // namespace platform::gallery
