#include "server/ApiReply.h"

#include <charconv>
#include <cstdio>

namespace server {

nlohmann::json ApiReply::Refuse(const std::string& message) {
  return nlohmann::json{{"status_code", "0"}, {"message", message}};
}

nlohmann::json ApiReply::Accept(const std::string& message) {
  return nlohmann::json{{"status_code", "1"}, {"message", message}};
}

std::string ApiReply::Dump(const nlohmann::json& body) {
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
