/*
 * Reads a position from two decimal numbers around a comma and writes one back. Parsing splits at
 * the comma, has ParseNumber read each half and checks the ranges last, so the first problem met
 * is the one reported.
 */
#include "platform/map/LatLonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/NumberText.h"

namespace platform::map {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A plain decimal number: optional sign, digits with at most one ".", optional exponent.
// from_chars alone would also take "nan", "inf" and "infinity".
bool ParseNumber(std::string_view s, double& out) {
  s = Trim(s);
  bool plus = false;
  // from_chars refuses a leading "+", so it is removed here; the flag then makes "+-5" fail
  // instead of reading as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    plus = true;
  }
  if (s.empty()) return false;
  const std::size_t start = (s.front() == '-') ? 1 : 0;
  if (plus && start == 1) return false;  // a sign after a sign
  if (start >= s.size()) return false;
  const char first = s[start];
  // Stops "nan" and "inf" before from_chars sees them. ".5" may pass, and a lone "." fails in
  // from_chars.
  if (!(first >= '0' && first <= '9') && first != '.') return false;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // The whole text must be used up: "0x10" stops after the 0 and "12 5" after the 12. "1e999" is
  // out of range. `out` keeps its value on failure.
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

void AppendFixed(std::string& out, double value, int decimals) { out += FixedText(value, decimals).value_or("NaN"); }

}  // namespace

Result<LatLon> ParseLatLon(std::string_view text) {
  if (Trim(text).empty()) return Failure("no position in the text");
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) {
    return Failure("latitude and longitude are not separated by one comma");
  }
  double latitude = 0.0;
  double longitude = 0.0;
  if (!ParseNumber(text.substr(0, comma), latitude)) return Failure("the latitude is not a decimal number");
  if (!ParseNumber(text.substr(comma + 1), longitude)) return Failure("the longitude is not a decimal number");
  if (latitude < -90.0 || latitude > 90.0) return Failure("the latitude is outside [-90, 90]");
  if (longitude < -180.0 || longitude > 180.0) return Failure("the longitude is outside [-180, 180]");
  return LatLon{latitude, longitude};
}

std::string FormatLatLon(LatLon position, int decimals) {
  // Out-of-range requests are pulled in, not refused: -2 becomes 0 and 40 becomes 15.
  decimals = std::clamp(decimals, 0, 15);
  std::string out;
  out.reserve(32);
  AppendFixed(out, position.latitude, decimals);
  out += ',';
  AppendFixed(out, position.longitude, decimals);
  return out;
}

}  // namespace platform::map
