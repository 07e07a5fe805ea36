#include "server/ApiReply.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/engine/NumberText.h"
#include "platform/json/JsonString.h"
#include "server/FormInput.h"

namespace server {
namespace {

void AppendValue(std::string& out, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        platform::json::AppendString(out, key);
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
      platform::json::AppendString(out, value.get_ref<const std::string&>());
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

std::string ApiReply::Coordinate(double value) { return platform::DecimalText(value, 7).value_or(std::string()); }

}  // namespace server
