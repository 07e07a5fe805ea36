/*
 * Looks up one place of the seeded database by name, and turns a local calendar time into epoch
 * seconds.
 */
#include "tests/server/DemoData.h"

#include <gtest/gtest.h>

namespace server::testing {

PlaceInfo ReadDemoPlace(Database& db, const std::string& name) {
  // The left join keeps a place that has no QR row, whose code then reads as an empty string.
  Statement st = db.Prepare(
      "SELECT p.id, p.name, p.lat, p.lng, COALESCE(q.code, ''), p.reward_point FROM places p "
      "LEFT JOIN qr_codes q ON q.place_id = p.id WHERE p.name = ?1");
  st.Bind(1, name);
  if (!st.Step()) {
    ADD_FAILURE() << "no demo place " << name;
    return {};
  }
  return PlaceInfo{std::to_string(st.Int(0)),  st.Text(1), st.Real(2), st.Real(3), st.Text(4),
                   static_cast<int>(st.Int(5))};
}

std::time_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace server::testing
