/*
 * Builds the small JSON answers and status members that the endpoint services share, on a fresh
 * writer unless the caller passes one in.
 */
#include "server/endpoints/ApiReply.h"

#include "platform/engine/NumberText.h"

namespace server {

// Neither opens nor closes an object, so the caller must have one open and place this call where
// "message" and "status_code" fall in key order.
void ApiReply::Status(platform::json::JsonWriter& answer, bool accepted, std::string_view message) {
  answer.Key("message").String(message).Key("status_code").String(accepted ? "1" : "0");
}

std::string ApiReply::Refuse(std::string_view message) {
  platform::json::JsonWriter answer;
  answer.BeginObject();
  Status(answer, false, message);
  answer.EndObject();
  return answer.Text();
}

std::string ApiReply::Accept(std::string_view message) {
  platform::json::JsonWriter answer;
  answer.BeginObject();
  Status(answer, true, message);
  answer.EndObject();
  return answer.Text();
}

std::string ApiReply::WithStatus(bool accepted, std::string_view message) {
  const char* status = accepted ? "1" : "0";
  platform::json::JsonWriter answer;
  answer.BeginObject().Key("message").String(message).Key("status").String(status);
  answer.Key("status_code").String(status).EndObject();
  return answer.Text();
}

// At most seven decimals; a value that cannot be written as decimal text gives an empty string.
std::string ApiReply::Coordinate(double value) { return platform::DecimalText(value, 7).value_or(std::string()); }

}  // namespace server
