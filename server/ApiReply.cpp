#include "server/ApiReply.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "server/FormInput.h"

namespace server {
namespace {

// The text nlohmann's dump writes for a string (UTF-8 kept as it is, control characters
// escaped), written without its per-byte decoding: answers are mostly plain text.
void AppendString(std::string& out, const std::string& text) {
  if (!FormInput::IsValidUtf8(text)) {
    // Only nlohmann knows how it replaces broken sequences; such text is rare.
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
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
  out.append(text, plain, std::string::npos);
  out.push_back('"');
}

void AppendValue(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        AppendString(out, key);
        out.push_back(':');
        AppendValue(out, member);
      }
      out.push_back('}');
      return;
    }
    case nlohmann::json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        AppendValue(out, element);
      }
      out.push_back(']');
      return;
    }
    case nlohmann::json::value_t::string:
      AppendString(out, value.get_ref<const std::string&>());
      return;
    default:
      // Numbers, booleans and null: short, and nlohmann's own digits are the ones to keep.
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

}  // namespace

nlohmann::json ApiReply::Refuse(const std::string& message) {
  return nlohmann::json{{"status_code", "0"}, {"message", message}};
}

nlohmann::json ApiReply::Accept(const std::string& message) {
  return nlohmann::json{{"status_code", "1"}, {"message", message}};
}

std::string ApiReply::Dump(const nlohmann::json& body) {
  std::string out;
  out.reserve(1024);
  AppendValue(out, body);
  return out;
}

std::string ApiReply::Coordinate(double value) {
  // to_chars: the same text whatever locale the process runs in.
  char buf[64];
  auto* const end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 7).ptr;
  std::string text(buf, end);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") return "0";
  return text;
}

}  // namespace server
