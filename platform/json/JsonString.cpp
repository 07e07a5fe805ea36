#include "platform/json/JsonString.h"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/engine/Utf8.h"

namespace platform::json {
namespace {

bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// Length of the leading run of bytes written as they are: printable ASCII other than the quote
// and the backslash. Eight bytes at a time, since answers are mostly such text: a word holds
// none of the others when no byte is below 0x20, equal to either character, or 0x80 and up.
std::size_t PlainRun(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kHigh = 0x8080808080808080U;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    const std::uint64_t below = word - kOnes * 0x20;
    const std::uint64_t quote = (word ^ (kOnes * '"')) - kOnes;
    const std::uint64_t backslash = (word ^ (kOnes * '\\')) - kOnes;
    if (((below | quote | backslash | word) & kHigh) != 0) break;
  }
  while (i < text.size() && IsPlain(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// The text nlohmann's dump writes for a string: UTF-8 kept as it is, control characters, the
// quote and the backslash escaped.
}  // namespace

void AppendString(std::string& out, std::string_view text) {
  constexpr char kHex[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out.push_back('"');
  std::string_view rest = text;
  bool checked = false;  // whether the rest is known to be valid UTF-8
  while (!rest.empty()) {
    const std::size_t run = PlainRun(rest);
    out.append(rest.substr(0, run));
    rest.remove_prefix(run);
    if (rest.empty()) break;
    const auto c = static_cast<unsigned char>(rest.front());
    rest.remove_prefix(1);
    if (c >= 0x80) {
      if (!checked && !platform::IsValidUtf8(text.substr(text.size() - rest.size() - 1))) {
        // Only nlohmann knows how it replaces broken sequences; such text is rare.
        out.resize(start);
        out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
      }
      checked = true;
      out.push_back(static_cast<char>(c));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
  }
  out.push_back('"');
}

}  // namespace platform::json
