#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <sstream>

#include "platform/map/LatLonText.h"

namespace platform::map {
namespace {

TEST(LatLonTextTest, ParsesGoodText) {
  struct Case {
    const char* text;
    double latitude, longitude;
  };
  constexpr Case kCases[] = {
      {"-33.86880,151.20930", -33.8688, 151.2093},
      {"22.30000,70.78000", 22.3, 70.78},
      {"  22.3 , 70.78  ", 22.3, 70.78},
      {"\t-1.5,\r\n2", -1.5, 2.0},
      {"+45,-0.5", 45.0, -0.5},
      {"90,180", 90.0, 180.0},
      {"-90,-180", -90.0, -180.0},
      {".5,-.25", 0.5, -0.25},
      {"1e1,2E-1", 10.0, 0.2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const Result<LatLon> r = ParseLatLon(c.text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_DOUBLE_EQ(r->latitude, c.latitude);  // exact decimal conversion
    EXPECT_DOUBLE_EQ(r->longitude, c.longitude);
  }
}

TEST(LatLonTextTest, BadTextIsAnErrorValue) {
  constexpr const char* kEmpty = "no position in the text";
  constexpr const char* kNoComma = "latitude and longitude are not separated by one comma";
  constexpr const char* kBadLatitude = "the latitude is not a decimal number";
  constexpr const char* kBadLongitude = "the longitude is not a decimal number";
  constexpr const char* kLatitudeRange = "the latitude is outside [-90, 90]";
  constexpr const char* kLongitudeRange = "the longitude is outside [-180, 180]";
  struct Case {
    const char* text;
    const char* error;
  };
  const Case kCases[] = {
      {"", kEmpty},
      {"   \t", kEmpty},
      {"22.3", kNoComma},
      {"22.3;70.78", kNoComma},
      {"22,3,70,78", kNoComma},  // decimal commas
      {"22.3 70.78", kNoComma},
      {",70.78", kBadLatitude},
      {"22.3,", kBadLongitude},
      {"abc,70.78", kBadLatitude},
      {"22.3,70.78x", kBadLongitude},
      {"22.3.1,70", kBadLatitude},
      {"nan,70", kBadLatitude},
      {"22,inf", kBadLongitude},
      {"22,-infinity", kBadLongitude},
      {"0x10,5", kBadLatitude},
      {"2 2,5", kBadLatitude},
      {"--1,5", kBadLatitude},
      {"+-1,5", kBadLatitude},
      {"-,5", kBadLatitude},
      {"1e999,5", kBadLatitude},
      {"90.00001,0", kLatitudeRange},
      {"-91,0", kLatitudeRange},
      {"0,180.5", kLongitudeRange},
      {"0,-181", kLongitudeRange},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const Result<LatLon> r = ParseLatLon(c.text);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(LatLonTextTest, FormatsFiveDecimalsWithoutSpace) {
  struct Case {
    LatLon p;
    const char* text;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {{22.3, 70.78}, "22.30000,70.78000"}, {{-33.8688, 151.2093}, "-33.86880,151.20930"}, {{0, 0}, "0.00000,0.00000"},
      {{-0.0, -0.0}, "0.00000,0.00000"},    {{12.345676, -0.000004}, "12.34568,0.00000"},  {{kNaN, 1}, "NaN,1.00000"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FormatLatLon(c.p), c.text);
  EXPECT_EQ(FormatLatLon({1.23456789, 2}, 2), "1.23,2.00");
}

// A global locale whose decimal point is a comma (as in German) must not leak into either
// direction; streams built afterwards would pick it up.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(LatLonTextTest, IndependentOfTheGlobalLocale) {
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  std::ostringstream probe;
  probe << 1234.5;
  const std::string formatted = FormatLatLon({1234.5, -33.8688});
  const Result<LatLon> parsed = ParseLatLon("-33.86880,151.20930");
  std::locale::global(previous);

  ASSERT_EQ(probe.str(), "1.234,5");  // the locale is really in force for streams
  EXPECT_EQ(formatted, "1234.50000,-33.86880");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_DOUBLE_EQ(parsed->longitude, 151.2093);
}

TEST(LatLonTextTest, FormatThenParseRoundTripsToFiveDecimals) {
  for (LatLon p : {LatLon{-33.8688, 151.2093}, LatLon{89.99999, -179.99999}, LatLon{0.00001, 0}}) {
    const Result<LatLon> r = ParseLatLon(FormatLatLon(p));
    ASSERT_TRUE(r) << r.error();
    EXPECT_NEAR(r->latitude, p.latitude, 5e-6);  // half the last written digit
    EXPECT_NEAR(r->longitude, p.longitude, 5e-6);
  }
}

}  // namespace
}  // namespace platform::map
