#pragma once
// Runtime permissions by their Android names: the granted set, fire-and-forget requests and
// awaitable ones. On the desktop an answer source stands in for the system dialog: the app's
// own prompt, stored settings or a scenario. Main thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/device/PermissionRequest.h"

namespace platform::device {

inline constexpr std::string_view kFineLocation = "android.permission.ACCESS_FINE_LOCATION";
inline constexpr std::string_view kCoarseLocation = "android.permission.ACCESS_COARSE_LOCATION";
inline constexpr std::string_view kCamera = "android.permission.CAMERA";
inline constexpr std::string_view kRecordAudio = "android.permission.RECORD_AUDIO";
inline constexpr std::string_view kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

// Receives each request that needs an answer; calls reply(granted) when the user has decided.
using PermissionAnswerSource = std::function<void(const std::string& name, PermissionReply reply)>;

class PermissionService {
 public:
  // Without an answer source nobody can say yes: every request is denied at once.
  explicit PermissionService(PermissionAnswerSource answers = nullptr);
  ~PermissionService();
  PermissionService(const PermissionService&) = delete;
  PermissionService& operator=(const PermissionService&) = delete;

  void SetAnswerSource(PermissionAnswerSource answers) { answers_ = std::move(answers); }
  // Permissions already granted before the app runs (settings, a scenario's set-up).
  void SetGranted(std::string_view name, bool granted);

  bool HasUserAuthorizedPermission(std::string_view name) const;
  // Asks and does not wait; the answer only changes the granted set.
  void RequestUserPermission(std::string_view name);
  // Asks and returns a handle that completes with the answer. An already granted permission
  // completes at once without asking; asking again while a request is open joins it.
  PermissionRequestPtr RequestUserPermissionAsync(std::string_view name);

  // What was asked, in order (tests and logs); joined requests are not asked twice.
  const std::vector<std::string>& AskedPermissions() const { return asked_; }
  std::size_t PendingRequests() const { return pending_.size(); }

  // Answers every time with the given table; names missing from it get `otherwise`.
  static PermissionAnswerSource FixedAnswers(std::unordered_map<std::string, bool> answers, bool otherwise = false);

 private:
  void Complete(const std::string& name, bool granted);

  PermissionAnswerSource answers_;
  std::set<std::string, std::less<>> granted_;
  std::unordered_map<std::string, std::shared_ptr<PermissionRequest>> pending_;
  std::vector<std::string> asked_;
  // Replies hold this weakly, so an answer that arrives after the service is gone is dropped.
  std::shared_ptr<PermissionService*> self_;
};

}  // namespace platform::device
