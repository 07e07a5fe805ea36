/*
 * Writes numbers as text and reads whole numbers back through std::to_chars and std::from_chars,
 * which ignore the locale, so the decimal point is the same on every device. The floating-point
 * writers turn NaN and infinities into a Failure before formatting. DecimalText trims what
 * FixedText gives, while GeneralText lays out the digits and exponent that ToScientific takes
 * apart. No state is kept between calls.
 */
#include "platform/engine/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kMostDigits = 17;  // enough for every double to read back exactly

Failure NotFinite(double value) {
  return Failure(std::isnan(value) ? "NaN has no number text" : "an infinity has no number text");
}

bool AllZeros(std::string_view text) { return text.find_first_not_of("-0.") == std::string_view::npos; }

// The digits and the decimal exponent of a finite value, from to_chars' scientific form
// "-d.ddde+XX": rounded to `digits` significant digits, or the shortest round trip with 0.
struct Scientific {
  // Set for negative zero too, which GeneralText therefore writes as "-0".
  bool negative = false;
  std::string digits;  // no point, no trailing zeros, at least one digit
  int exponent = 0;
};

Scientific ToScientific(double value, int digits) {
  char buf[64];
  // The precision counts digits after the point, hence digits - 1: 1234.5 at 3 digits gives
  // "1.23e+03", so digits "123" and exponent 3. With 17 digits the text has at most 24 characters,
  // well within buf.
  const auto res = digits == 0 ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  Scientific out;
  out.negative = text.front() == '-';
  if (out.negative) text.remove_prefix(1);
  const std::size_t e = text.find('e');
  for (const char c : text.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  const std::string_view exponent = text.substr(e + 1);
  std::from_chars(exponent.data() + (exponent.front() == '+' ? 1 : 0), exponent.data() + exponent.size(), out.exponent);
  return out;
}

}  // namespace

Result<std::string> FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return NotFinite(value);
  if (decimals < 0 || decimals > kMostDigits) return Failure("a fixed text has 0 to 17 decimals");
  char buf[400];  // DBL_MAX has 309 digits before the point
  // With the sign, the point and 17 decimals the longest text has 328 characters, so it fits.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, res.ptr);
  // A small negative can round to zero: -0.004 at 2 decimals comes out as "-0.00" and loses its
  // sign here, while "-0.01" keeps it.
  if (out.front() == '-' && AllZeros(out)) out.erase(0, 1);
  return out;
}

Result<std::string> DecimalText(double value, int maxDecimals) {
  Result<std::string> fixed = FixedText(value, maxDecimals);
  if (!fixed) return fixed;
  std::string out = std::move(*fixed);
  // Zeros are dropped only behind a point, or "100" would shrink to "1". "2.50" becomes "2.5", and
  // "3.00" loses its point as well.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

Result<std::string> ShortestText(double value) {
  if (!std::isfinite(value)) return NotFinite(value);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Not left to the double overload: 0.1f gives "0.1" here, but widened to double it would give
// "0.10000000149011612".
Result<std::string> ShortestText(float value) {
  if (!std::isfinite(value)) return NotFinite(value);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

Result<std::string> GeneralText(double value, int digits) {
  if (!std::isfinite(value)) return NotFinite(value);
  if (digits < 0 || digits > kMostDigits) return Failure("a general text has 1 to 17 significant digits");
  const Scientific sci = ToScientific(value, digits);
  // The largest exponent still written without E. At 3 digits 999 stays as it is and 1234 becomes
  // "1.23E+03"; the shortest form, digits 0, changes over at "1E+15".
  const int positionalUpTo = digits == 0 ? 14 : digits - 1;
  std::string out = sci.negative ? "-" : "";
  // Small values change over below 0.0001, so 0.00001 becomes "1E-05", its exponent padded to two
  // digits.
  if (sci.exponent > positionalUpTo || sci.exponent < -4) {
    out += sci.digits[0];
    if (sci.digits.size() > 1) {
      out += '.';
      out.append(sci.digits, 1, std::string::npos);
    }
    const int magnitude = std::abs(sci.exponent);
    out += sci.exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) out += '0';
    out += IntText(magnitude);
    return out;
  }
  if (sci.exponent < 0) {
    out += "0.";
    // 0.00123 has digits "123" and exponent -3, so two zeros go between the point and the digits.
    out.append(static_cast<std::size_t>(-sci.exponent - 1), '0');
    out += sci.digits;
    return out;
  }
  const std::size_t whole = static_cast<std::size_t>(sci.exponent) + 1;
  // ToScientific stripped the trailing zeros, so they are put back: 1200 has digits "12" and four
  // whole places. 12.5 has "125" and two, and is split instead.
  if (sci.digits.size() <= whole) {
    out += sci.digits;
    out.append(whole - sci.digits.size(), '0');
  } else {
    out.append(sci.digits, 0, whole);
    out += '.';
    out.append(sci.digits, whole, std::string::npos);
  }
  return out;
}

namespace {

std::string ZeroPadded(std::string digits, int width) {
  // The zeros go behind the sign, which counts towards the width: "-5" at width 4 gives "-005".
  // Longer text is never cut.
  const std::size_t sign = !digits.empty() && digits.front() == '-' ? 1 : 0;
  if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(sign, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return digits;
}

}  // namespace

std::string IntText(long long value, int width) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return ZeroPadded(std::string(buf, r.ptr), width);
}

std::string HexText(unsigned long long value, int width) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  return ZeroPadded(std::string(buf, r.ptr), width);
}

Result<int> ParseWholeNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but not a plus.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Requiring ptr to reach the end refuses "12px"; ec covers text without a number and values
  // outside int, such as "2147483648".
  if (text.empty() || ec != std::errc() || ptr != end)
    return Failure("'" + std::string(text) + "' is not a whole number");
  return value;
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    // Without a further separator, at is npos and substr takes the whole rest. Empty parts are
    // kept, so "a,,b" split at a comma gives three parts and an empty text gives one.
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace platform
