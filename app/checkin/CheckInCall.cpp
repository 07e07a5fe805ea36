/*
 * Turns a place, a position and a clock reading into the texts of a check-in request and passes
 * them to the API manager. Date and time come from the same reading, so the two cannot fall on
 * different sides of midnight.
 */
#include "app/checkin/CheckInCall.h"

#include "app/backend/APIManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/NumberText.h"

namespace app {

namespace {
constexpr const char* kRadius = "100";

// Pads to two digits, so 7 becomes "07".
std::string TwoDigits(int n) { return platform::IntText(n, 2); }
}  // namespace

std::string CheckInNumberText(double value) {
  // A position that is no number goes out empty, which the backend refuses as missing.
  return platform::GeneralText(value, 15).value_or(std::string());
}

std::string CheckInDateText(const platform::LocalDateTime& now) {
  return platform::IntText(now.year, 4) + "-" + TwoDigits(now.month) + "-" + TwoDigits(now.day);
}

std::string CheckInTimeText(const platform::LocalDateTime& now) {
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

// Takes the time as a parameter instead of reading a clock, so the caller decides which moment is
// sent.
void SendCheckIn(const CheckInPlace& place, const std::string& userID, platform::map::LatLon position,
                 const platform::LocalDateTime& now, TimeLine timeLine, TextCallback callback) {
  const std::string latitude = CheckInNumberText(position.latitude);
  const std::string longitude = CheckInNumberText(position.longitude);
  const std::string date = CheckInDateText(now);
  platform::Debug::Log("-----------------------------" + date);
  const std::string time = CheckInTimeText(now);
  if (timeLine == TimeLine::Logged) platform::Debug::Log("tttttttttttttttttttttttttttt" + time);
  // Passes on all three identifiers as they are, the unused two empty, so no case for the kind of
  // place is needed here.
  APIManager::Instance().OnCheckin(place.QRCode, userID, place.PlaceID, place.googleplaceid, latitude, longitude,
                                   kRadius, date, time, std::move(callback));
}

}  // namespace app
