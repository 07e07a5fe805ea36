#pragma once
// One-hour visit slots at a place: availability with busy signs, orders, and the month's
// planned visits for the calendar.
#include <cstdint>
#include <string>

namespace server {

class FormInput;
struct RequestContext;

class BookingService {
 public:
  // Bookings overlapping a slot: below kBusyMedium "green", below kBusyHigh "blue", else "red".
  static constexpr int64_t kBusyMedium = 3;
  static constexpr int64_t kBusyHigh = 6;
  // A slot that began at most this long ago still counts as now (the phone checked it a
  // moment before sending).
  static constexpr int64_t kPastGraceMinutes = 5;

  static std::string SlotAvailable(RequestContext& ctx, const FormInput& form);
  static std::string PlaceOrder(RequestContext& ctx, const FormInput& form);
  static std::string NextCheckins(RequestContext& ctx, const FormInput& form);

  static std::string BusySign(int64_t bookings);
  // "9:30-10:30"; hours run 1..24 as on the phone, so a slot at midnight reads "24:00-1:00".
  static std::string SlotText(int64_t startMinutes);
};

}  // namespace server
