/*
 * Reads fields leniently out of one nlohmann JSON object while keeping the library out of the
 * callers' sight. ParseImpl holds the tree in a local variable and lends the callback a view of
 * its root; ObjectImpl and ListImpl lend views of nested objects the same way. The readers look
 * keys up through Find, so a null member behaves like a missing one. The tree dies when ParseImpl
 * returns, so values must be copied out within the callback.
 */
#include "platform/json/JsonObject.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "platform/engine/NumberText.h"

namespace platform::json {
namespace {

using Json = nlohmann::json;

const Json& AsJson(const void* node) { return *static_cast<const Json*>(node); }

std::optional<std::int32_t> FromWide(long long value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> FromDouble(double value) {
  // Only whole values that fit are numbers of this kind; 12.5 is no count of anything.
  if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
  // The range is checked before the cast because converting a double that does not fit is
  // undefined behaviour: 3e9 is whole but stops here.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::string_view TrimAscii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Tries the text as an integer, then as a double, and a try counts only if it uses up the text. "
// 12.0 " is trimmed, stops at the point as an integer, then reads as a double and gives 12; "12px"
// gives nothing. from_chars takes no leading plus sign, so "+5" gives nothing either.
std::optional<std::int32_t> FromText(std::string_view text) {
  text = TrimAscii(text);
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  long long whole = 0;
  auto [wholeEnd, wholeError] = std::from_chars(text.data(), end, whole);
  if (wholeError == std::errc() && wholeEnd == end) return FromWide(whole);
  // Digits too many for a long long end here, without a try as a double.
  if (wholeError == std::errc::result_out_of_range) return std::nullopt;
  double real = 0;
  auto [realEnd, realError] = std::from_chars(text.data(), end, real, std::chars_format::general);
  if (realError == std::errc() && realEnd == end) return FromDouble(real);
  return std::nullopt;
}

}  // namespace

Result<void> JsonObject::ParseImpl(std::string_view body, Callback callback, void* context) {
  Json document;
  try {
    document = Json::parse(body.begin(), body.end());
  } catch (const Json::exception& parseError) {
    // The parser reports through exceptions; they end here as an error value.
    return Failure(parseError.what());
  }
  if (!document.is_object()) {
    return Failure(std::string("JSON top level is ") + document.type_name() + ", not an object");
  }
  // The callback runs outside the try, so an exception it throws reaches the caller instead of
  // becoming a parse failure.
  callback(JsonObject(&document), context);
  return {};
}

const void* JsonObject::Find(std::string_view key) const {
  const Json& object = AsJson(node_);
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

void JsonObject::Text(std::string_view key, std::string& out) const {
  const void* found = Find(key);
  if (!found) return;
  const Json& value = AsJson(found);
  if (value.is_string()) {
    out = value.get_ref<const std::string&>();
  } else if (value.is_number_unsigned()) {
    // Unsigned comes first because is_number_integer is true for unsigned numbers too:
    // 18446744073709551615 read as int64 would come out as -1.
    out = std::to_string(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    out = std::to_string(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    // A number too large for a double has no text, and leaves `out` as it was.
    if (auto text = ShortestText(value.get<double>())) out = std::move(*text);
  }
}

void JsonObject::Int(std::string_view key, std::int32_t& out) const {
  const void* found = Find(key);
  if (!found) return;
  const Json& value = AsJson(found);
  std::optional<std::int32_t> number;
  if (value.is_number_unsigned()) {
    const auto wide = value.get<std::uint64_t>();
    if (wide <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      number = static_cast<std::int32_t>(wide);
    }
  } else if (value.is_number_integer()) {
    number = FromWide(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    number = FromDouble(value.get<double>());
  } else if (value.is_string()) {
    number = FromText(value.get_ref<const std::string&>());
  }
  // A value that is present but unusable, such as true, 12.5 or "abc", overwrites `out` with 0.
  out = number.value_or(0);
}

void JsonObject::ObjectImpl(std::string_view key, Callback callback, void* context) const {
  const void* found = Find(key);
  if (!found || !AsJson(found).is_object()) return;
  callback(JsonObject(found), context);
}

void JsonObject::ListImpl(std::string_view key, Callback callback, void* context) const {
  const void* found = Find(key);
  if (!found || !AsJson(found).is_array()) return;
  for (const Json& element : AsJson(found)) {
    if (element.is_object()) callback(JsonObject(&element), context);
  }
}

void JsonObject::Numbers(std::string_view key, std::vector<double>& out) const {
  // Cleared before the lookup, so a missing key does not keep the old contents as it does in Text
  // and Int.
  out.clear();
  const void* found = Find(key);
  if (!found || !AsJson(found).is_array()) return;
  for (const Json& element : AsJson(found)) {
    if (!element.is_number()) {
      // One bad element drops the numbers already read: [1, "x", 3] gives an empty list, not 1 and
      // 3.
      out.clear();
      return;
    }
    out.push_back(element.get<double>());
  }
}

}  // namespace platform::json
