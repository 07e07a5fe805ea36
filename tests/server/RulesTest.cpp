// The server's small rules without HTTP: dates, distances, number and text reading, busy
// signs, picture names and the command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <latch>
#include <map>
#include <thread>

#include "platform/engine/ImageCodec.h"
#include "server/accounts/EmailAddress.h"
#include "server/core/CivilTime.h"
#include "server/core/CommandLine.h"
#include "server/endpoints/BookingService.h"
#include "server/geo/GeoMath.h"
#include "server/http/AddressRate.h"
#include "server/http/FormInput.h"
#include "server/http/JobSlots.h"
#include "server/media/MediaStore.h"
#include "server/media/PngCodec.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestImages.h"

namespace server::testing {
namespace {

// 2000-03-01 is day 11017: 30 years of 365 days make 10950, the 7 leap days from 1972 to 1996
// bring it to 10957, and January and February of a leap year add 60.
TEST(CivilTimeTest, DaysAndDatesRoundTrip) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  // Minute -1 is 1969-12-31 23:59, so the split into days and minutes has to round down; rounding
  // toward zero would put it on day 0 with a negative time.
  for (int64_t minutes : {int64_t{0}, int64_t{-1}, int64_t{15'000'000}, int64_t{29'000'000}}) {
    CivilDateTime t = CivilFromMinutes(minutes);
    EXPECT_EQ(MinutesSinceEpoch(t), minutes);
  }
  EXPECT_EQ(WeekdayName(CivilDateTime{2030, 6, 15}), "Saturday");
  // Day 0 was a Thursday, so this is day -1, where a plain remainder by 7 would be negative.
  EXPECT_EQ(WeekdayName(CivilDateTime{1969, 12, 31}), "Wednesday");
}

// The server's clock is read in its own zone; POSIX writes the offset west of Greenwich.
TEST(CivilTimeTest, AFixedOffsetZoneTurnsAnInstantTheRightWay) {
  struct Case {
    const char* tz;
    CivilDateTime local;
  };
  // 2030-06-15 00:30 UTC.
  const auto instant = std::chrono::system_clock::from_time_t(1907713800);
  testsupport::ScopedTimeZone zone("UTC");
  // In "<+03>-3" the brackets hold only the zone's name; the number is what is added to local time
  // to reach UTC, so -3 means three hours ahead and 3:30. Five hours behind falls on the day
  // before, at 19:30.
  for (const Case& c : {Case{"UTC0", {2030, 6, 15, 0, 30}}, Case{"<+03>-3", {2030, 6, 15, 3, 30}},
                        Case{"<-05>5", {2030, 6, 14, 19, 30}}}) {
    SCOPED_TRACE(c.tz);
    testsupport::ScopedTimeZone::Set(c.tz);
    const CivilDateTime local = ToLocal(instant);
    // Both sides are turned into minutes, so one comparison covers the date and the time together.
    EXPECT_EQ(MinutesSinceEpoch(local), MinutesSinceEpoch(c.local));
  }
}

TEST(CivilTimeTest, DatesAndClockTextsAsThePhoneWritesThem) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Month and day may have one digit or two, but the day must exist in its month and year:
  // February 29 holds in 2024 and not in 2023. The signed cases fail a reader that hands each part
  // to a number parser which accepts + or -.
  for (const Case& c :
       {Case{"2020-5-7", true}, Case{"2020-05-07", true}, Case{"2024-2-29", true}, Case{"2023-2-29", false},
        Case{"2020-13-1", false}, Case{"2020-4-31", false}, Case{"2020-5", false}, Case{"2020-5-7x", false},
        Case{"-2020-5-7", false}, Case{"2020-+5-7", false}, Case{"", false}}) {
    EXPECT_EQ(ParseDate(c.text).has_value(), c.valid) << c.text;
  }
  // 9 * 60 + 30 is 570. 24:00 is accepted as the end of a day, 1440, which is one more than the
  // last minute within it.
  EXPECT_EQ(ParseClockMinutes("9:30"), 570);
  EXPECT_EQ(ParseClockMinutes("24:00"), 1440);
  EXPECT_EQ(ParseClockMinutes("0:05"), 5);
  EXPECT_FALSE(ParseClockMinutes("25:00"));
  EXPECT_FALSE(ParseClockMinutes("9:60"));
  EXPECT_FALSE(ParseClockMinutes("930"));
  EXPECT_FALSE(ParseClockMinutes("9:3 0"));
}

TEST(GeoMathTest, HaversineAgainstKnownDistances) {
  // One degree of latitude on the mean sphere, to 1 m.
  EXPECT_NEAR(HaversineMetres(0, 0, 1, 0), 111195.08, 1.0);
  // Half the circumference between antipodes, and a degree of longitude at 60° is half a degree at the equator.
  EXPECT_NEAR(HaversineMetres(0, 0, 0, 180), M_PI * kEarthRadiusMetres, 0.01);
  // The cosine of 60° is one half. The step is kept to 0.001° because over a wide span the great
  // circle leaves the parallel and is shorter than it, and the ratio would no longer be a half.
  EXPECT_NEAR(HaversineMetres(60, 10, 60, 10.001), HaversineMetres(0, 10, 0, 10.001) / 2, 0.01);
  // The points are 0.0002° apart, not 359.9998°: 0.0002 * 111195 m * cos 10° is about 21.9 m.
  EXPECT_NEAR(HaversineMetres(10, 179.9999, 10, -179.9999), 21.9, 0.5);  // across the antimeridian
}

// The poles and the antimeridian are places a phone can stand; a hair past them is not.
TEST(GeoMathTest, CoordinatesHoldTheirEnds) {
  struct Case {
    double degrees;
    bool latitude, longitude;
  };
  // nextafter gives the very next double past the limit, so the ends are inclusive with no
  // tolerance. NAN compares false with everything, so a check written as "not below and not above"
  // would let it through; both functions have to refuse it.
  for (const Case& c :
       {Case{0, true, true}, Case{90, true, true}, Case{-90, true, true}, Case{std::nextafter(90.0, 91.0), false, true},
        Case{std::nextafter(-90.0, -91.0), false, true}, Case{180, false, true}, Case{-180, false, true},
        Case{std::nextafter(180.0, 181.0), false, false}, Case{std::nextafter(-180.0, -181.0), false, false},
        Case{NAN, false, false}, Case{INFINITY, false, false}}) {
    EXPECT_EQ(ValidLatitude(c.degrees), c.latitude) << c.degrees;
    EXPECT_EQ(ValidLongitude(c.degrees), c.longitude) << c.degrees;
  }
}

// Checks the number of boxes and then that their union misses no direction. A box set that is too
// small would lose places near the edge of the circle without any error.
TEST(GeoMathTest, BoxesHoldTheWholeCircle) {
  struct Case {
    double lat, lng, radius;
    size_t boxes;
  };
  // At latitude 10, 1000 m is about 0.0091° of longitude, while the centre is 0.0005° from the
  // antimeridian, so the circle needs a box on each side. At 89.9999 the pole is only about 11 m
  // away and lies inside the circle, which then touches every longitude, and one box is enough.
  for (const Case& c : {Case{29.97, 31.13, 100, 1}, Case{10, 179.9995, 1000, 2}, Case{10, -179.9995, 1000, 2},
                        Case{89.9999, 0, 1000, 1}, Case{-60, 20, 200000, 1}}) {
    std::vector<GeoBox> boxes = BoxesAround(c.lat, c.lng, c.radius);
    EXPECT_EQ(boxes.size(), c.boxes) << c.lat << "," << c.lng;
    // Points on the circle in 72 directions lie in some box.
    for (int i = 0; i < 72; ++i) {
      double bearing = i * 5.0 * M_PI / 180.0;
      // The radius as an angle at the earth's centre, cut by a thousandth so that rounding at the
      // very edge cannot put a point outside its box.
      double d = c.radius * 0.999 / kEarthRadiusMetres;
      double lat1 = c.lat * M_PI / 180.0;
      double lng1 = c.lng * M_PI / 180.0;
      // The point reached from the centre by going the angle d along the bearing on a sphere. It
      // is worked out here without the server's box code, so that the two check each other.
      double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(bearing));
      double lng2 = lng1 + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(lat1),
                                      std::cos(d) - std::sin(lat1) * std::sin(lat2));
      double plat = lat2 * 180.0 / M_PI;
      // lng2 can run past 180°, while the boxes are compared in -180 to 180. The remainder wraps
      // it: 180.008 becomes -179.992.
      double plng = std::remainder(lng2 * 180.0 / M_PI, 360.0);
      bool inside = false;
      for (const GeoBox& b : boxes) {
        inside = inside || (plat >= b.minLat && plat <= b.maxLat && plng >= b.minLng && plng <= b.maxLng);
      }
      EXPECT_TRUE(inside) << c.lat << "," << c.lng << " bearing " << i * 5;
    }
  }
}

TEST(FormInputTest, DecimalsAsPhonesInAnyLocaleSendThem) {
  // A single comma is read as the decimal point, so "22,5" is 22.5. A comma together with a dot,
  // or two commas, is refused instead of guessed at. The words, the hexadecimal form and 1e999 are
  // inputs that strtod would accept or turn into infinity.
  std::map<std::string, std::optional<double>> cases = {{"22.2930551", 22.2930551},
                                                        {"70", 70.0},
                                                        {"-0.5", -0.5},
                                                        {" 31.1 ", 31.1},
                                                        {"22,5", 22.5},
                                                        {"+3", 3.0},
                                                        {"1,000.5", std::nullopt},
                                                        {"1,2,3", std::nullopt},
                                                        {"abc", std::nullopt},
                                                        {"", std::nullopt},
                                                        {"nan", std::nullopt},
                                                        {"inf", std::nullopt},
                                                        {"1e999", std::nullopt},
                                                        {"0x10", std::nullopt},
                                                        {"12abc", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    auto value = FormInput::ParseDecimal(text);
    // Stops here on a mismatch, because *value below may only be read when there is a value.
    ASSERT_EQ(value.has_value(), expected.has_value()) << text;
    if (expected) {
      EXPECT_DOUBLE_EQ(*value, *expected) << text;
    }
  }
  EXPECT_EQ(FormInput::ParseInteger("1000"), 1000);
  EXPECT_FALSE(FormInput::ParseInteger("10.5"));
  // Twenty nines are past the largest 64-bit integer, about 9.22e18, and must be refused, not
  // clamped or wrapped.
  EXPECT_FALSE(FormInput::ParseInteger("99999999999999999999"));
}

TEST(FormInputTest, Utf8Check) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The refused texts are a byte that UTF-8 never uses, a sequence cut after its lead byte, an
  // overlong slash, a surrogate half (U+D800) and a value just past the last code point
  // (U+110000).
  for (const Case& c : {Case{"plain", true}, Case{"Caf\xc3\xa9", true}, Case{"\xd9\x85\xd8\xb5\xd8\xb1", true},
                        Case{"\xf0\x9f\x90\xab", true}, Case{"\xff", false}, Case{"\xc3", false},
                        Case{"\xc0\xaf", false}, Case{"\xed\xa0\x80", false}, Case{"\xf4\x90\x80\x80", false}}) {
    EXPECT_EQ(FormInput::IsValidUtf8(c.text), c.valid) << c.text;
  }
}

// One stored form per address, and nothing in it a person could not see: a NUL, a control
// character or a zero-width joiner would make a second account that looks like the first.
TEST(EmailAddressTest, OneNormalFormAndNothingUnseen) {
  struct Case {
    std::string typed;
    std::optional<std::string> normal;
  };
  // The explicit length 18 is needed for the NUL cases, since a string made from a plain literal
  // would end at the NUL and leave it out. Some literals are split because a \x escape takes every
  // hex digit that follows it, and the "de" of "demo" would be swallowed. At the end, 249 letters
  // and "@b.eg" make 254 bytes, the longest accepted; 255 are refused.
  const Case cases[] = {
      {"demo@waymark.test", "demo@waymark.test"},
      {"  Demo@WayMark.TEST \t", "demo@waymark.test"},
      {"\xd8\xa3\xd8\xad\xd9\x85\xd8\xaf@example.eg", "\xd8\xa3\xd8\xad\xd9\x85\xd8\xaf@example.eg"},  // Arabic
      {"J\xc3\x96RG@example.com", "j\xc3\xb6rg@example.com"},  // every letter's case folded
      {std::string("demo@waymark.test\0", 18), std::nullopt},
      {std::string("de\0mo@waymark.test", 18), std::nullopt},
      {"demo@waymark.test\x01", std::nullopt},
      {"demo@way\x7fmark.test", std::nullopt},
      {"de mo@waymark.test", std::nullopt},
      {"demo@waymark.test\xc2\x85", std::nullopt},      // C1 next line
      {"demo@waymark.test\xc2\xa0", std::nullopt},      // no-break space
      {"de\xc2\xadmo@waymark.test", std::nullopt},      // soft hyphen
      {"de\xe2\x80\x8bmo@waymark.test", std::nullopt},  // zero-width space
      {"de\xe2\x80\x8dmo@waymark.test", std::nullopt},  // zero-width joiner
      {"demo@waymark.test\xe2\x80\x8f", std::nullopt},  // right-to-left mark
      {"demo@\xe2\x81\xa0waymark.test", std::nullopt},  // word joiner
      {"\xef\xbb\xbf"
       "demo@waymark.test",
       std::nullopt},                                       // byte order mark
      {"demo\xef\xb8\x8f@waymark.test", std::nullopt},      // variation selector
      {"demo@waymark.test\xf3\xa0\x80\x81", std::nullopt},  // language tag
      {"demo@waymark.test\xff", std::nullopt},              // no UTF-8
      {"demo\xc0\xaf@waymark.test", std::nullopt},          // overlong
      {"demo", std::nullopt},
      {"@waymark.test", std::nullopt},
      {"demo@", std::nullopt},
      {"a@b@c", std::nullopt},
      {"   ", std::nullopt},
      {std::string(250, 'a') + "@b.eg", std::nullopt},
      {std::string(249, 'a') + "@b.eg", std::string(249, 'a') + "@b.eg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Comparing optionals tests both outcomes at once: a refusal equals only nullopt, and an
    // accepted address must match its normal form byte for byte.
    EXPECT_EQ(EmailAddress::Normalize(c.typed), c.normal);
  }
}

// Addresses a person cannot tell apart compare alike: composed and decomposed letters,
// compatibility letters and their plain ones; format characters are refused.
TEST(EmailAddressTest, LookAlikesFoldToOneForm) {
  struct Case {
    const char* what;
    std::string typed;
    std::optional<std::string> normal;
  };
  // The shape of an address has to be checked after folding. A fullwidth at sign becomes a plain
  // one, so "demo" and "waymark.test" joined by it are accepted, while an address with one plain
  // and one fullwidth sign ends up with two and is refused. Sharp s becomes "ss", which
  // lowercasing alone would not do.
  const Case cases[] = {
      {"composed", "jos\xc3\xa9@example.com", "jos\xc3\xa9@example.com"},
      {"decomposed", "jose\xcc\x81@example.com", "jos\xc3\xa9@example.com"},
      {"upper decomposed", "JOSE\xcc\x81@EXAMPLE.COM", "jos\xc3\xa9@example.com"},
      {"Kelvin sign",
       "\xe2\x84\xaa"
       "ate@example.com",
       "kate@example.com"},
      {"fullwidth letters", "\xef\xbd\x84\xef\xbd\x85\xef\xbd\x8d\xef\xbd\x8f@waymark.test", "demo@waymark.test"},
      {"mathematical bold", "\xf0\x9d\x90\x9d\xf0\x9d\x90\x9e\xf0\x9d\x90\xa6\xf0\x9d\x90\xa8@waymark.test",
       "demo@waymark.test"},
      {"fullwidth at sign", "demo\xef\xbc\xa0waymark.test", "demo@waymark.test"},
      {"two at signs once folded",
       "a@b\xef\xbc\xa0"
       "c",
       std::nullopt},
      {"sharp s",
       "stra\xc3\x9f"
       "e@example.de",
       "strasse@example.de"},
      {"format: invisible times", "demo\xe2\x81\xa2@waymark.test", std::nullopt},
      {"format: Arabic number sign",
       "\xd8\x80"
       "demo@waymark.test",
       std::nullopt},
      {"format: interlinear annotation", "demo@waymark\xef\xbf\xb9.test", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EmailAddress::Normalize(c.typed), c.normal);
  }
}

// A photo's header says how much its decode would cost; the decode itself holds one row.
TEST(PngCodecTest, PhotosAreCheckedByHeaderThenWholly) {
  using Check = PngCodec::Check;
  // A failed encode gives an empty string. That reads as kNotPng, so the cases that expect a valid
  // or too large picture then fail.
  auto encode = [](int width, int height, int channels) {
    // Each factor is widened before the multiplication, so the product is not computed in int.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                static_cast<size_t>(channels));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    platform::PngPixels picture;
    picture.width = width;
    picture.height = height;
    picture.colour = channels == 1 ? platform::PngColour::kGrey : platform::PngColour::kRgba;
    picture.rows = pixels;
    auto png = platform::EncodePng(picture);
    return png ? std::string(png->begin(), png->end()) : std::string();
  };
  const std::string photo = encode(512, 512, 4);
  std::string flipped = photo;
  // XOR with a nonzero value always changes the byte. The middle of the file lies past the header,
  // so only the check of the whole picture can notice.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  const std::vector<uint8_t> interlaced = testsupport::MakePng(testsupport::PngKind::Rgb8Interlaced, 33, 17).bytes;
  // Claims 16,777,216 pixels and carries none of them.
  const std::vector<uint8_t> bomb = testsupport::MakePngHeaderOnly(4096, 4096);
  const std::vector<uint8_t> noWidth = testsupport::MakePngHeaderOnly(0, 64);
  struct Case {
    const char* name;
    std::string bytes;
    Check header;
    Check picture;
  };
  // The limit of 2048 holds for each side, not for the area: 2049 x 1 is refused. The header-only
  // 4096 x 4096 must be kTooLarge from both checks, which shows that CheckPicture judges the size
  // before it misses the pixel data. The last 12 bytes of a PNG are its IEND chunk: length, type
  // and checksum, 4 bytes each. A cut at 20 leaves the 8-byte signature, the chunk's length and
  // type, and only the width.
  const Case cases[] = {
      {"photo 512 x 512", photo, Check::kValid, Check::kValid},
      {"2048 a side", encode(2048, 2048, 1), Check::kValid, Check::kValid},
      {"interlaced", std::string(interlaced.begin(), interlaced.end()), Check::kValid, Check::kValid},
      {"2049 wide", encode(2049, 1, 1), Check::kTooLarge, Check::kTooLarge},
      {"2049 high", encode(1, 2049, 1), Check::kTooLarge, Check::kTooLarge},
      {"4096 x 4096 header", std::string(bomb.begin(), bomb.end()), Check::kTooLarge, Check::kTooLarge},
      {"cut in half", photo.substr(0, photo.size() / 2), Check::kValid, Check::kNotPng},
      {"a flipped byte", flipped, Check::kValid, Check::kNotPng},
      {"no end chunk", photo.substr(0, photo.size() - 12), Check::kValid, Check::kNotPng},
      {"GIF", "GIF89a not a png", Check::kNotPng, Check::kNotPng},
      {"signature only", photo.substr(0, 8), Check::kNotPng, Check::kNotPng},
      {"cut inside its header", photo.substr(0, 20), Check::kNotPng, Check::kNotPng},
      {"a header of no width", std::string(noWidth.begin(), noWidth.end()), Check::kNotPng, Check::kNotPng},
      {"nothing", "", Check::kNotPng, Check::kNotPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PngCodec::CheckHeader(c.bytes, 2048), c.header);
    EXPECT_EQ(PngCodec::CheckPicture(c.bytes, 2048), c.picture);
  }
}

TEST(BookingRulesTest, BusySignsAndSlotTexts) {
  // The keys are the two ends of each band: up to 2 bookings is green, 3 to 5 is blue, and 6 or
  // more is red.
  std::map<int64_t, std::string> signs = {{0, "green"}, {2, "green"}, {3, "blue"},
                                          {5, "blue"},  {6, "red"},   {100, "red"}};
  for (const auto& [bookings, sign] : signs) EXPECT_EQ(BookingService::BusySign(bookings), sign) << bookings;
  // Minutes since the epoch at the start of that day, the unit SlotText takes for a slot's start.
  int64_t day = DaysFromCivil(2030, 6, 15) * 1440;
  EXPECT_EQ(BookingService::SlotText(day + int64_t{9} * 60 + 30), "9:30-10:30");
  EXPECT_EQ(BookingService::SlotText(day + int64_t{23} * 60), "23:00-24:00");
  // Day plus 24:30 is 0:30 on the next day. The hour after midnight is written as 24, at the start
  // of a slot here and at its end in the line above, while the following hour is 1 again.
  EXPECT_EQ(BookingService::SlotText(day + int64_t{24} * 60 + 30), "24:30-1:30");
}

// Two stores on one folder stand for two processes. 600 of 1000 bytes are taken by the first, so
// another 600 would make 1200 and the second must refuse; once the first removes its picture, the
// same bytes fit.
TEST(MediaStoreTest, TheQuotaCountsWhatOtherProcessesStoredInTheSharedFolder) {
  std::string dir = (std::filesystem::temp_directory_path() / "wm-media-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  MediaStore first, second;
  for (MediaStore* store : {&first, &second}) {
    const auto opened = store->Open(dir);
    ASSERT_TRUE(opened) << opened.error();
  }
  for (MediaStore* store : {&first, &second}) {
    store->SetQuota(1000);
    // With no interval between recounts, the second store cannot answer from a count made before
    // the first one wrote or removed a file.
    store->SetRecountInterval(std::chrono::milliseconds(0));
  }
  const std::string picture(600, 'x');
  auto stored = first.StoreNew("profile", picture);
  // Has to hold before going on, because *stored is read for the removal below.
  ASSERT_TRUE(stored);
  EXPECT_FALSE(second.HasRoomFor(picture.size()));
  EXPECT_FALSE(second.StoreNew("profile", picture));
  first.Remove(*stored);
  EXPECT_TRUE(second.StoreNew("profile", picture));
  std::filesystem::remove_all(dir);
}

// Accepted names are lower case, begin with a letter or digit and end in .png. A slash or a
// leading ".." could point outside the media folder, and "x.png.exe" shows that .png has to be the
// end and not merely occur.
TEST(MediaStoreTest, OnlyServerMadeNamesAreAccepted) {
  for (const char* good : {"profile_0a1b.png", "place_great-pyramid_dark.png"}) {
    EXPECT_TRUE(MediaStore::IsStoredName(good)) << good;
  }
  for (const char* bad : {"../waymark.db", "a/b.png", "Profile.png", ".png", "x.PNG", "_x.png", "-x.png", "x.png.exe",
                          "x y.png", "..png"}) {
    EXPECT_FALSE(MediaStore::IsStoredName(bad)) << bad;
  }
}

TEST(JobSlotsTest, ARunningJobAndAFullQueueRefuseTheNextAtOnce) {
  // One job may run and one may wait.
  JobSlots slots(1, 1);
  std::latch started(1);
  std::promise<void> release;
  // The running job blocks on this until the test lets it go, so the slot stays taken however slow
  // the machine is.
  std::shared_future<void> released = release.get_future().share();
  std::thread running([&] { slots.Run([&] { started.count_down(), released.wait(); }); });
  // Without this wait the second thread could take the running slot first, and the job meant to
  // block would be the one in the queue.
  started.wait();
  std::atomic<bool> queuedRan{false};
  std::thread queued([&] { EXPECT_TRUE(slots.Run([&] { queuedRan = true; })); });
  // Nothing signals that a job has joined the queue, so its count is polled, for at most 4000 * 5
  // ms, or 20 seconds of sleep.
  for (int i = 0; i < 4000 && slots.Waiting() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(slots.Waiting(), 1);
  // The refusal has to come at once: the running job is released only further down, so a Run that
  // waited for a slot here would hang the test.
  EXPECT_FALSE(slots.Run([] {})) << "a job past the running one and the full queue was let in";
  EXPECT_THROW(slots.RunOrThrow([] {}), ServerBusy);
  // Must come before the joins, since the first thread ends only after this and the second only
  // after the first has freed its slot.
  release.set_value();
  running.join();
  queued.join();
  EXPECT_TRUE(queuedRan);
  EXPECT_TRUE(slots.Run([] {})) << "the slots are free again";
}

TEST(AddressRateTest, BurstsRefillAndAddressesCountedByTheirBlock) {
  auto now = std::chrono::steady_clock::time_point{};
  // Two requests a second with a burst of four. The clock is a lambda over the local now, so the
  // test moves time by adding to it and never sleeps.
  AddressRate rate(2.0, 4.0, [&now] { return now; });
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rate.Allow("192.0.2.7")) << i;
  EXPECT_FALSE(rate.Allow("192.0.2.7"));
  EXPECT_TRUE(rate.Allow("192.0.2.8")) << "another address has its own bucket";
  // Half a second at 2 per second refills exactly one, so the first request below passes and the
  // second does not.
  now += std::chrono::milliseconds(500);  // one request's worth
  EXPECT_TRUE(rate.Allow("192.0.2.7"));
  EXPECT_FALSE(rate.Allow("192.0.2.7"));
  // An hour would bring 7200 requests at this rate; the bucket stops at its burst of 4.
  now += std::chrono::hours(1);  // a full bucket, never more
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rate.Allow("192.0.2.7")) << i;
  EXPECT_FALSE(rate.Allow("192.0.2.7"));

  struct Case {
    const char* address;
    const char* key;
  };
  // An IPv6 address is keyed by its first 64 bits in one canonical spelling, an IPv4 address by
  // itself. An IPv4 address written as ::ffff:a.b.c.d has to be keyed as IPv4, or every one of
  // them would fall into ::/64 and share a bucket. Text that is no address is its own key.
  const Case keys[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      // However it is written, an address of a /64 falls in it, and the next block is another.
      {"2001:DB8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:0db8:0001:0002:0000:0000:0000:0001", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:1:ffff:ffff:ffff:ffff", "2001:db8:1:1::/64"},
      {"2001:db8:1:2:8000::", "2001:db8:1:2::/64"},
      {"2001:db8:0:0:1::", "2001:db8::/64"},
      {"fe80::1%1", "fe80::/64"},  // a link's scope does not make a block of its own
      {"::1", "::/64"},
      {"::ffff:192.0.2.7", "192.0.2.7"},
      {"not an address", "not an address"},
  };
  for (const Case& c : keys) EXPECT_EQ(AddressRate::Key(c.address), c.key) << c.address;
  // A whole /64 shares one bucket.
  AddressRate v6(1.0, 2.0, [&now] { return now; });
  // The clock stands still here, so nothing refills between the calls: the third address of the
  // block finds the burst of 2 used up, while the neighbouring block starts full.
  EXPECT_TRUE(v6.Allow("2001:db8:1:2::1"));
  EXPECT_TRUE(v6.Allow("2001:db8:1:2::2"));
  EXPECT_FALSE(v6.Allow("2001:db8:1:2::3"));
  EXPECT_TRUE(v6.Allow("2001:db8:1:3::1"));
}

TEST(CommandLineTest, FlagsWinOverTheEnvironment) {
  std::map<std::string, std::string> env = {
      {"WAYMARK_SERVER_PORT", "9000"}, {"WAYMARK_SERVER_TOKEN", "envtoken"}, {"WAYMARK_SERVER_SEED", "demo"}};
  // Works like getenv, with nullptr for an unset name. The pointers lead into env, so env must not
  // change while Parse uses them.
  auto lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  // Mixes both spellings of a flag, with the value as the next argument and after an equals sign.
  CommandLine cl = CommandLine::Parse({"--port", "0", "--db=/tmp/x.db", "--public-url", "http://example.test"}, lookup);
  ASSERT_TRUE(cl.error.empty()) << cl.error;
  EXPECT_EQ(cl.mode, CommandLine::Mode::kServe);
  // Zero is a real value given by the flag; a parser that took 0 for "not set" would fall back to
  // 9000 from the environment.
  EXPECT_EQ(cl.options.port, 0);
  EXPECT_EQ(cl.options.token, "envtoken");
  EXPECT_TRUE(cl.options.seedDemo);
  EXPECT_EQ(cl.options.dbPath, "/tmp/x.db");
  EXPECT_EQ(cl.options.publicUrl, "http://example.test");
  EXPECT_EQ(cl.options.host, "127.0.0.1");

  // A null lookup is allowed and means that no environment is read, so the values below are the
  // built-in defaults.
  CommandLine defaults = CommandLine::Parse({}, nullptr);
  EXPECT_EQ(defaults.options.port, 8080);
  EXPECT_EQ(defaults.options.token, "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF");

  CommandLine mail = CommandLine::Parse({"--smtp", "smtps://mail.test:465", "--smtp-from=desk@waymark.test"}, nullptr);
  ASSERT_TRUE(mail.error.empty()) << mail.error;
  EXPECT_EQ(mail.options.smtpUrl, "smtps://mail.test:465");
  EXPECT_EQ(mail.options.smtpFrom, "desk@waymark.test");

  // A subcommand is the first word, and the flags follow it.
  CommandLine qr = CommandLine::Parse({"qr", "--db", "a.db", "--out", "codes"}, nullptr);
  EXPECT_EQ(qr.mode, CommandLine::Mode::kQr);
  EXPECT_EQ(qr.qrOutDir, "codes");
  CommandLine import = CommandLine::Parse({"import", "--from", "old.db", "--db", "postgresql://h/w", "--db-connections",
                                           "8", "--connections-per-address=900", "--io-threads", "2"},
                                          nullptr);
  ASSERT_TRUE(import.error.empty()) << import.error;
  EXPECT_EQ(import.mode, CommandLine::Mode::kImport);
  EXPECT_EQ(import.importFrom, "old.db");
  EXPECT_EQ(import.options.dbPath, "postgresql://h/w");
  EXPECT_EQ(import.options.dbConnections, 8);
  EXPECT_EQ(import.options.maxConnectionsPerAddress, 900);
  EXPECT_EQ(import.options.ioThreads, 2);
  EXPECT_EQ(CommandLine::Parse({"migrate", "--db", "a.db"}, nullptr).mode, CommandLine::Mode::kMigrate);
  // Covers a port above 65535, a flag with its value missing, an unknown value, an unknown flag,
  // subcommands without the flag they need (--out for qr, --from for import), a count of zero, an
  // empty value and a URL of the wrong scheme. No list is empty, which the message relies on when
  // it reads bad[0].
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--port", "70000"},
                                                                                   {"--port"},
                                                                                   {"--seed", "lots"},
                                                                                   {"--verbose"},
                                                                                   {"qr", "--db", "a.db"},
                                                                                   {"import", "--db", "a.db"},
                                                                                   {"--db-connections", "0"},
                                                                                   {"--token", ""},
                                                                                   {"--smtp", "http://mail.test"}}) {
    EXPECT_FALSE(CommandLine::Parse(bad, nullptr).error.empty()) << bad[0];
  }
}

}  // namespace
}  // namespace server::testing
