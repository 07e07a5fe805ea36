/*
 * Writes and reads numbers through to_chars and from_chars, which ignore the locale, and splits
 * text at a separator.
 */
#include "platform/engine/NumberText.h"

#include <charconv>
#include <cmath>

namespace platform {

std::string FixedText(double value, int decimals) {
  // NaN and the infinities are written as zero.
  if (!std::isfinite(value)) value = 0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  std::string out(buf, r.ptr);
  // -0.001 with two decimals gives "-0.00" and loses its sign; "-0.01" keeps it because of the 1.
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
    out.erase(0, 1);  // "-0.00000" reads as a different place to a person
  return out;
}

std::string IntText(long long value) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

Result<int> ParseWholeNumber(std::string_view text) {
  // A fixed list, unlike isspace, which follows the locale.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but not a plus.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "12a" stops before the end and 2147483648 sets ec, so both fail.
  if (text.empty() || ec != std::errc() || ptr != end)
    return Failure("'" + std::string(text) + "' is not a whole number");
  return value;
}

std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    // At the last part `at` is npos and substr takes the rest, so "a," gives "a" and an empty
    // part.
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace platform
