#pragma once
// The status convention of every answer: "status_code" "0" with a message refuses, "1"
// accepts. An answer is its JSON text, always valid UTF-8, written with platform/json's writer.
// Its members come in the byte order of their names ("data" before "message" before
// "status_code"), at every depth: the order clients and stored answers have always had.
#include <string>
#include <string_view>

#include "platform/json/JsonWriter.h"

namespace server {

class ApiReply {
 public:
  static std::string Refuse(std::string_view message);
  static std::string Accept(std::string_view message);
  // The same with "status" beside "status_code": the key the forgot-password form reads.
  static std::string WithStatus(bool accepted, std::string_view message);
  // The "message" and "status_code" members of an answer that has more, written into its
  // open object between the members named before them and those named after.
  static void Status(platform::json::JsonWriter& answer, bool accepted, std::string_view message);
  // Decimal text of a coordinate, without trailing zeros ("29.979235", "31.1342").
  static std::string Coordinate(double value);
};

}  // namespace server
