#pragma once
// The one way every check-in reaches the backend: the QR scanner, a tapped collectible and a
// calendar entry each name their place through one of the three identifiers and hand over a
// position; the texts of the request (position, date, time, radius) are built here, the same
// for all three.
#include <string>
#include <utility>

#include "app/backend/TextCallback.h"
#include "platform/engine/Clock.h"
#include "platform/map/LatLon.h"

namespace app {

// Which place a check-in names. Exactly one is filled, so it is made only by these three:
// the backend tells the kinds apart by which one it is.
struct CheckInPlace {
  std::string QRCode;         // the cleaned text of a scanned code
  std::string PlaceID;        // a collectible's place
  std::string googleplaceid;  // a calendar entry's place

  static CheckInPlace ByQRCode(std::string text) { return {std::move(text), {}, {}}; }
  static CheckInPlace ByPlaceID(std::string id) { return {{}, std::move(id), {}}; }
  static CheckInPlace ByGooglePlaceID(std::string id) { return {{}, {}, std::move(id)}; }
};

// A double as the check-in form sends it: 15 significant digits, trailing zeros dropped,
// "." as decimal point whatever the locale (22.29305509999999 -> 22.2930551, 70 -> 70).
std::string CheckInNumberText(double value);
// "2026-03-07"
std::string CheckInDateText(const platform::LocalDateTime& now);
// "09:05:07": hour, minute and second from one reading, so a read just before midnight can
// never mix two seconds' fields.
std::string CheckInTimeText(const platform::LocalDateTime& now);

// Whether the composition writes the time line to the debug log: the collectible and
// calendar check-ins do, the QR check-in does not.
enum class TimeLine { Logged, Silent };

// Builds the request texts from `position` and `now` (writing the date line and, when asked,
// the time line) and sends the check-in with radius "100". Returns at once; `callback` gets
// the answer body.
void SendCheckIn(const CheckInPlace& place, const std::string& userID, platform::map::LatLon position,
                 const platform::LocalDateTime& now, TimeLine timeLine, TextCallback callback);

}  // namespace app
