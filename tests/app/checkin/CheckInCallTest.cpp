#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "app/checkin/CheckInCall.h"

namespace app {
namespace {

TEST(CheckInCallTest, NumberTextHasFifteenSignificantDigitsAndAPoint) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {22.29305509999999, "22.2930551"},  // rounded to 15 digits, not the shortest round trip
      {70, "70"},
      {-0.5, "-0.5"},
      {30.04784, "30.04784"},
      {0.00001, "1E-05"},
      {std::numeric_limits<double>::quiet_NaN(), ""},  // no number: sent empty, refused as missing
      {-std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckInNumberText(c.value), c.text) << c.value;

  // A locale with a decimal comma must not reach the form.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(CheckInNumberText(1.25), "1.25");
    std::setlocale(LC_NUMERIC, "C");
  }
}

TEST(CheckInCallTest, DateAndTimeTextsArePadded) {
  struct Case {
    platform::LocalDateTime now;
    const char* date;
    const char* time;
  };
  // Month 3, hour 0 and second 9 need their leading zero; hour 14 proves the 24-hour clock.
  const Case cases[] = {
      {{.year = 2026, .month = 3, .day = 7, .hour = 0, .minute = 4, .second = 9}, "2026-03-07", "00:04:09"},
      {{.year = 2026, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59}, "2026-12-31", "23:59:59"},
      {{.year = 2027, .month = 1, .day = 1, .hour = 14, .minute = 30, .second = 0}, "2027-01-01", "14:30:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckInDateText(c.now), c.date);
    EXPECT_EQ(CheckInTimeText(c.now), c.time);
  }
}

}  // namespace
}  // namespace app
