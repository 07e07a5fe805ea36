#include "server/ApiReply.h"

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
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.7f", value);
  std::string text(buf);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

}  // namespace server
