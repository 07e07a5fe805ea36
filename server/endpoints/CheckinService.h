#pragma once
// Check-ins (by QR code, collectible or calendar entry) and the user's check-in history.
#include <string>

namespace server {

class FormInput;
struct RequestContext;

class CheckinService {
 public:
  // The phone's radius is honoured only up to this many metres: the client cannot widen the
  // proof of presence.
  static constexpr double kMaxCheckinRadiusMetres = 100.0;
  // A check-in by a calendar entry's place proves presence only through a booking of this
  // user there whose slot covers the moment, give or take this margin for a watch running
  // early or late.
  static constexpr int64_t kSlotMarginMinutes = 10;
  // Nobody travels between two check-ins faster than this...
  static constexpr double kMaxTravelKmPerHour = 300.0;
  // ...beyond the noise of two phone positions, each up to a check-in radius off.
  static constexpr double kTravelSlackMetres = 1000.0;
  // "start" and "end" are inclusive positions in the newest-first history.
  static constexpr int64_t kMaxHistoryPage = 1001;

  static std::string Checkin(RequestContext& ctx, const FormInput& form);
  static std::string History(RequestContext& ctx, const FormInput& form);
};

}  // namespace server
