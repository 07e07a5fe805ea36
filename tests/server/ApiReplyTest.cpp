// The server writes its answers with a writer of its own; clients have always read the text
// nlohmann's dump gives, so the two must give the same bytes for every kind of value.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/ApiReply.h"

namespace server::testing {
namespace {

using nlohmann::json;

std::string Reference(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(ApiReplyDump, StringsAreWrittenAsNlohmannWritesThem) {
  const std::vector<std::string> texts = {
      "",
      "plain text",
      "quote \" and backslash \\ and slash /",
      std::string("nul \0 inside", 12),
      "\b\f\n\r\t",
      "\x01\x1f\x7f",
      "Arabic \xd8\xa7\xd9\x84\xd9\x87\xd8\xb1\xd9\x85 and an emoji \xf0\x9f\x97\xbf",
      "\xe2\x80\x94 dash, \xef\xbf\xbd replacement",
      "lone continuation \x80 byte",
      "cut short \xe2\x80",
      "overlong \xc0\xaf slash",
      "surrogate \xed\xa0\x80 half",
      "beyond unicode \xf4\x90\x80\x80",
      "\xff\xfe",
      // Plain text is read eight bytes at a time: what needs escaping on either side of a step.
      "0123456\x01",
      "01234567\"89",
      "0123456789abcde\\",
      "0123456789abcdef0123456789abcdef \xc3\xa9 0123456789abcdef\x1f",
      "0123456789abcdef0123456789abcdef \xc3 0123456789abcdef",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(server::ApiReply::Dump(json(text)), Reference(json(text)))
        << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
    // Keys go through the same writing.
    json object = json::object();
    object[text] = text;
    EXPECT_EQ(server::ApiReply::Dump(object), Reference(object));
  }
}

TEST(ApiReplyDump, EveryKindOfValueKeepsItsText) {
  const std::vector<json> values = {
      json(),
      json(true),
      json(false),
      json(0),
      json(-42),
      json(std::uint64_t{18446744073709551615U}),
      json(0.1),
      json(-1.5e300),
      json(31.134202),
      json::array(),
      json::object(),
      json::array({1, "two", nullptr, json::array({json::object()})}),
      json{{"status_code", "1"},
           {"message", "1 QR places around you"},
           {"data",
            json::array({json{{"id", "1"}, {"category", json{{"category_name", "Pyramids"}}}, {"b", json::array()}}})}},
      json{{"z", 1}, {"a", 2}, {"M", 3}, {"\xc3\xa9", 4}},
  };
  for (const json& value : values) EXPECT_EQ(server::ApiReply::Dump(value), Reference(value));
}

}  // namespace
}  // namespace server::testing
