// The status members every answer carries, in the text clients read: keys in byte order,
// messages escaped as any string.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/JsonWriter.h"
#include "server/endpoints/ApiReply.h"

namespace server::testing {
namespace {

TEST(ApiReplyTest, StatusAnswersKeepTheirText) {
  struct Case {
    std::string written;
    const char* text;
  };
  // Raw literals keep backslashes as written, so they show the escaped text itself. The case with
  // \xff needs an ordinary literal for its bytes: the two of é pass unchanged, while the stray
  // \xff becomes \xef\xbf\xbd, U+FFFD in UTF-8.
  const Case cases[] = {
      {ApiReply::Refuse("Invalid token"), R"({"message":"Invalid token","status_code":"0"})"},
      {ApiReply::Accept("1 places found"), R"({"message":"1 places found","status_code":"1"})"},
      {ApiReply::Refuse("No place found for \"a\\b\"\n"),
       R"({"message":"No place found for \"a\\b\"\n","status_code":"0"})"},
      {ApiReply::Accept("Caf\xc3\xa9 \xff"), "{\"message\":\"Caf\xc3\xa9 \xef\xbf\xbd\",\"status_code\":\"1\"}"},
      {ApiReply::Refuse(""), R"({"message":"","status_code":"0"})"},
      {ApiReply::WithStatus(false, "Invalid token"), R"({"message":"Invalid token","status":"0","status_code":"0"})"},
      {ApiReply::WithStatus(true, "Sent"), R"({"message":"Sent","status":"1","status_code":"1"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.text);

  platform::json::JsonWriter answer;
  answer.BeginObject().Key("data").BeginArray().EndArray();
  // Status adds its members to the object the caller has open, so the caller keeps the byte order:
  // "data" goes before this call and "total_checkin" after it.
  ApiReply::Status(answer, true, "2 check-ins");
  answer.Key("total_checkin").Int(2).EndObject();
  EXPECT_EQ(answer.Text(), R"({"data":[],"message":"2 check-ins","status_code":"1","total_checkin":2})");
}

TEST(ApiReplyTest, CoordinatesDropTrailingZeros) {
  EXPECT_EQ(ApiReply::Coordinate(29.979235), "29.979235");
  EXPECT_EQ(ApiReply::Coordinate(31.13420), "31.1342");
  EXPECT_EQ(ApiReply::Coordinate(-70), "-70");
  // The 4 in the eighth decimal is dropped, and the point goes with the zeros, leaving "30" and
  // not "30."; the first case shows that six decimals survive.
  EXPECT_EQ(ApiReply::Coordinate(30.00000004), "30");
}

}  // namespace
}  // namespace server::testing
