/*
 * Turns NMEA text into a track with one fix per moment, not per sentence. Read cuts the text into
 * lines, rejects those with a bad checksum and lets neighbouring GGA and RMC sentences with the
 * same time of day fill one Epoch: GGA brings position, altitude and accuracy, RMC the date and,
 * where it comes first, a position. Dates can be settled only once all lines are read; then each
 * epoch gets a timestamp that never runs backwards. Rejected lines are counted by reason, and Read
 * fails only when no epoch came out.
 */
#include "platform/device/NmeaTrackReader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace platform::device {
namespace {

// Empty fields are kept, so field numbers stay right: "a,,b" gives "a", "" and "b". The result has
// at least one part, even for empty input, and the parts point into the caller's text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t next = s.find(sep, start);
    parts.push_back(s.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start));
    if (next == std::string_view::npos) return parts;
    start = next + 1;
  }
}

bool AllDigitsOrDot(std::string_view s) {
  int dots = 0;
  for (char c : s) {
    if (c == '.') {
      if (++dots > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return !s.empty();
}

// The character test refuses what from_chars would accept, such as "1e5", "inf" or a minus sign. A
// lone dot passes that test but fails in from_chars.
std::optional<double> ParseUnsigned(std::string_view s) {
  if (!AllDigitsOrDot(s)) return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Only one leading minus is accepted: "-12.5" works, "--5" and "+5" do not.
std::optional<double> ParseSigned(std::string_view s) {
  if (!s.empty() && s.front() == '-') {
    auto v = ParseUnsigned(s.substr(1));
    return v ? std::optional<double>(-*v) : std::nullopt;
  }
  return ParseUnsigned(s);
}

// hhmmss[.ss] -> seconds of the day.
std::optional<double> ParseTimeOfDay(std::string_view s) {
  // Without a dot find returns npos, which is larger than 6, so whole seconds pass. "123519.50"
  // gives 12 * 3600 + 35 * 60 + 19.5 = 45319.5.
  if (s.size() < 6 || !AllDigitsOrDot(s) || s.find('.') < 6) return std::nullopt;
  const int h = (s[0] - '0') * 10 + (s[1] - '0');
  const int m = (s[2] - '0') * 10 + (s[3] - '0');
  const auto sec = ParseUnsigned(s.substr(4));
  // Seconds up to just below 61 leave room for a leap second.
  if (!sec || h > 23 || m > 59 || *sec >= 61.0) return std::nullopt;
  return h * 3600.0 + m * 60.0 + *sec;
}

// ddmmyy -> days since 1970-01-01; two-digit years 80..99 are 19xx, the rest 20xx.
std::optional<long> ParseDate(std::string_view s) {
  if (s.size() != 6 || !AllDigitsOrDot(s) || s.find('.') != std::string_view::npos) return std::nullopt;
  const int d = (s[0] - '0') * 10 + (s[1] - '0');
  const int mo = (s[2] - '0') * 10 + (s[3] - '0');
  const int yy = (s[4] - '0') * 10 + (s[5] - '0');
  // "230394" is 23 March 1994, since 94 is at least 80; "010324" is 1 March 2024.
  const std::chrono::year_month_day date{std::chrono::year(yy >= 80 ? 1900 + yy : 2000 + yy),
                                         std::chrono::month(static_cast<unsigned>(mo)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  return static_cast<long>(std::chrono::sys_days(date).time_since_epoch().count());
}

// What the sentences of one moment say together. day stays empty until an RMC sentence or the
// filling-in after the loop sets it.
struct Epoch {
  double timeOfDay = 0.0;
  std::optional<long> day;
  LocationFix fix;
};

}  // namespace

// The checksum is the XOR of all characters between '$' and '*', both excluded, and is written as
// two hex digits in either case. They must end the line, so trailing blanks have to be removed
// before the call.
bool NmeaTrackReader::ChecksumMatches(std::string_view sentence) {
  if (sentence.size() < 4 || sentence.front() != '$') return false;
  const std::size_t star = sentence.rfind('*');
  if (star == std::string_view::npos || star + 3 != sentence.size()) return false;
  unsigned sum = 0;
  for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(sentence[i]);
  unsigned given = 0;
  const char* first = sentence.data() + star + 1;
  const auto [end, ec] = std::from_chars(first, first + 2, given, 16);
  return ec == std::errc{} && end == first + 2 && given == sum;
}

std::optional<double> NmeaTrackReader::ParseCoordinate(std::string_view value, std::string_view hemisphere) {
  const auto v = ParseUnsigned(value);
  if (!v || hemisphere.size() != 1) return std::nullopt;
  // Degrees and minutes share one number, with the minutes in the last two digits before the dot:
  // "4807.038" is 48 degrees and 7.038 minutes, so 48 + 7.038 / 60 = 48.1173. South and west turn
  // the result negative.
  const double degrees = std::floor(*v / 100.0);
  const double minutes = *v - degrees * 100.0;
  if (minutes >= 60.0) return std::nullopt;
  const double result = degrees + minutes / 60.0;
  switch (hemisphere.front()) {
    case 'N':
      return result <= 90.0 ? std::optional<double>(result) : std::nullopt;
    case 'S':
      return result <= 90.0 ? std::optional<double>(-result) : std::nullopt;
    case 'E':
      return result <= 180.0 ? std::optional<double>(result) : std::nullopt;
    case 'W':
      return result <= 180.0 ? std::optional<double>(-result) : std::nullopt;
    default:
      return std::nullopt;
  }
}

Result<TrackReading> NmeaTrackReader::Read(std::string_view text) {
  TrackReading result;
  std::vector<Epoch> epochs;
  // Only the last epoch is compared, so sentences of one moment must follow each other. The
  // reference is valid only until the next epoch is added.
  const auto epochFor = [&](double timeOfDay) -> Epoch& {
    if (epochs.empty() || epochs.back().timeOfDay != timeOfDay) epochs.push_back({timeOfDay, {}, {}});
    return epochs.back();
  };
  std::vector<bool> positioned;  // per epoch: a sentence gave it a position

  for (std::string_view line : Split(text, '\n')) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    if (line.front() != '$') {
      ++result.skipped;
      continue;
    }
    if (!ChecksumMatches(line)) {
      ++result.badChecksum;
      continue;
    }
    // The fields lie between '$' and '*', so f[0] is the sentence name and the data starts at
    // f[1].
    const std::vector<std::string_view> f = Split(line.substr(1, line.rfind('*') - 1), ',');
    const std::string_view id = f[0];
    if (id.size() != 5) {
      ++result.skipped;
      continue;
    }
    // The first two letters name the talker, so GPGGA and GNGGA are handled alike.
    const std::string_view type = id.substr(2);
    if (type == "GGA") {
      if (f.size() < 10) {
        ++result.skipped;
        continue;
      }
      // A receiver without a fix leaves these fields empty or reports quality 0, so this is tested
      // before parsing; otherwise such lines would count as skipped.
      if (f[6].empty() || f[6] == "0" || f[2].empty() || f[4].empty()) {
        ++result.noFix;
        continue;
      }
      const auto tod = ParseTimeOfDay(f[1]);
      const auto lat = ParseCoordinate(f[2], f[3]);
      const auto lon = ParseCoordinate(f[4], f[5]);
      const auto hdop = f[8].empty() ? std::optional<double>(0.0) : ParseUnsigned(f[8]);
      const auto alt = f[9].empty() ? std::optional<double>(0.0) : ParseSigned(f[9]);
      // The epoch is looked up only after every field has parsed, so a damaged sentence cannot
      // leave an empty one behind.
      if (!tod || !lat || !lon || !hdop || !alt) {
        ++result.skipped;
        continue;
      }
      Epoch& e = epochFor(*tod);
      e.fix.latitude = *lat;
      e.fix.longitude = *lon;
      e.fix.altitude = *alt;
      e.fix.horizontalAccuracy = *hdop * kNominalRangeErrorMeters;
      positioned.resize(epochs.size(), false);
      positioned.back() = true;
    } else if (type == "RMC") {
      if (f.size() < 10) {
        ++result.skipped;
        continue;
      }
      if (f[2] != "A" || f[3].empty() || f[5].empty()) {
        ++result.noFix;
        continue;
      }
      const auto tod = ParseTimeOfDay(f[1]);
      const auto lat = ParseCoordinate(f[3], f[4]);
      const auto lon = ParseCoordinate(f[5], f[6]);
      const auto day = ParseDate(f[9]);
      if (!tod || !lat || !lon || !day) {
        ++result.skipped;
        continue;
      }
      // This has to be asked before epochFor, which adds the missing epoch and would make the
      // answer false.
      const bool fresh = epochs.empty() || epochs.back().timeOfDay != *tod;
      Epoch& e = epochFor(*tod);
      e.day = *day;
      positioned.resize(epochs.size(), false);
      if (fresh || !positioned.back()) {
        // GGA, where it came first, keeps its own position, which carries the altitude.
        e.fix.latitude = *lat;
        e.fix.longitude = *lon;
      }
      positioned.back() = true;
    }
    // Other sentences (GSA, GSV, VTG ...) carry nothing a fix needs.
  }

  // Epochs before the first RMC take the date of the next dated epoch, later ones the date
  // before them; a stream without any RMC counts from 1970-01-01. Passing midnight on an
  // inherited date moves to the next day.
  std::vector<bool> ownDate(epochs.size());
  std::optional<long> next;
  for (std::size_t i = epochs.size(); i-- > 0;) {
    ownDate[i] = epochs[i].day.has_value();
    if (epochs[i].day)
      next = epochs[i].day;
    else
      epochs[i].day = next;
  }
  // Epochs still without a date here come after the last dated one. Without any date they all stay
  // empty and count as day 0 below.
  for (std::size_t i = 1; i < epochs.size(); ++i) {
    if (!epochs[i].day) epochs[i].day = epochs[i - 1].day;
  }
  // -1 means no epoch has been handled yet; real timestamps start at 0.
  double previous = -1.0;
  long carry = 0;
  for (std::size_t i = 0; i < epochs.size(); ++i) {
    Epoch& e = epochs[i];
    // A date from the epoch's own sentence already includes the midnights passed, so the carry
    // starts again at zero.
    if (ownDate[i]) carry = 0;
    double t = static_cast<double>(e.day.value_or(0) + carry) * 86400.0 + e.timeOfDay;
    // Only a step back of more than half a day counts as midnight: after 86390, a time of 5 lies
    // below 43190 and becomes 86405. Smaller steps back are out-of-order sentences and are
    // levelled below.
    while (!ownDate[i] && previous >= 0.0 && t < previous - 43200.0) {
      ++carry;
      t += 86400.0;
    }
    e.fix.timestamp = std::max(t, previous);
    previous = e.fix.timestamp;
    result.track.points.push_back(e.fix);
  }
  if (result.track.points.empty()) return Failure("no sentence with a fix");
  return result;
}

}  // namespace platform::device
