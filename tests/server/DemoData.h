#pragma once
// What tests read back from a demo database, and the server clock's local times they set.
#include <ctime>
#include <string>

#include "server/storage/Database.h"

namespace server::testing {

struct PlaceInfo {
  std::string id;
  std::string name;
  double lat = 0;
  double lng = 0;
  std::string qr;
  int reward = 0;
};

// A demo place by its name, with its QR text; a test failure when there is none.
PlaceInfo ReadDemoPlace(Database& db, const std::string& name);

// Seconds since 1970 of a local date and time, as the server's clock is set in tests.
std::time_t LocalTime(int year, int month, int day, int hour, int minute);

}  // namespace server::testing
