#pragma once
// Check-ins (by QR code, collectible or calendar entry) and the user's check-in history.
#include <nlohmann/json.hpp>

namespace server {

class FormInput;
struct RequestContext;

class CheckinService {
 public:
  // The phone's radius is honoured only up to this many metres: the client cannot widen the
  // proof of presence.
  static constexpr double kMaxCheckinRadiusMetres = 100.0;
  // "start" and "end" are inclusive positions in the newest-first history.
  static constexpr int64_t kMaxHistoryPage = 1001;

  static nlohmann::json Checkin(RequestContext& ctx, const FormInput& form);
  static nlohmann::json History(RequestContext& ctx, const FormInput& form);
};

}  // namespace server
