#pragma once
// The status convention of every answer: "status_code" "0" with a message refuses, "1"
// accepts. Answers are written as JSON that is always valid UTF-8.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace server {

class ApiReply {
 public:
  static nlohmann::json Refuse(const std::string& message);
  static nlohmann::json Accept(const std::string& message);
  static std::string Dump(const nlohmann::json& body);
  // Decimal text of a coordinate, without trailing zeros ("29.979235", "31.1342").
  static std::string Coordinate(double value);
};

}  // namespace server
