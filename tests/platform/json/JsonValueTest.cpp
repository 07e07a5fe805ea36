// The general view of a parsed document and the writer, against the parser's own reading and
// writing of the same documents.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

namespace {

using platform::json::JsonValue;
using platform::json::JsonWriter;

// What a file of the kinds the build tools read holds: arrays at the top, arrays of arrays,
// objects whose keys are data.
TEST(JsonValueTest, ReadsEveryKindAndNesting) {
  const char* text = R"([{"name":"Aswan","lat":"24.09","arcs":[[0,1],[-2,3]],"scale":[0.5,2e-3]},
                          {"name":null,"big":18446744073709551615,"fraction":12.0,"n":-7}, 3, "x"])";
  const auto parsed = JsonValue::Parse(text, [](const JsonValue& top) {
    ASSERT_TRUE(top.IsArray());
    ASSERT_EQ(top.Size(), 4u);
    const JsonValue first = top[0];
    EXPECT_EQ(first.Get("name").String(), "Aswan");
    EXPECT_EQ(first.Get("lat").String(), "24.09");
    EXPECT_FALSE(first.Get("lat").Number());  // a string is no number, whatever it holds
    std::vector<std::int64_t> flat;
    for (const JsonValue arc : first.Get("arcs")) {
      for (const JsonValue n : arc) flat.push_back(n.Integer().value_or(999));
    }
    EXPECT_EQ(flat, (std::vector<std::int64_t>{0, 1, -2, 3}));
    EXPECT_EQ(first.Get("scale")[1].Number(), 2e-3);
    EXPECT_FALSE(first.Get("scale")[1].Integer());
    EXPECT_TRUE(first.Get("scale")[2].IsNull());  // past the end
    EXPECT_EQ(first.Get("scale")[2].Size(), 0u);

    const JsonValue second = top[1];
    EXPECT_TRUE(second.Get("name").IsNull());
    EXPECT_FALSE(second.Get("name").String());
    EXPECT_TRUE(second.Get("missing").IsNull());
    EXPECT_FALSE(second.Get("big").Integer());       // past 64 bits signed
    EXPECT_FALSE(second.Get("fraction").Integer());  // written as a fraction
    EXPECT_EQ(second.Get("fraction").Number(), 12.0);
    EXPECT_EQ(second.Get("n").Integer(), -7);
    std::vector<std::string> keys;
    for (const auto& [key, value] : second.Members()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"big", "fraction", "n", "name"}));

    EXPECT_EQ(top[2].Integer(), 3);
    EXPECT_TRUE(top[2].Members().empty());
    EXPECT_TRUE(top[3].Get("x").IsNull());  // a member of what is no object
    EXPECT_EQ(top[3].String(), "x");
  });
  EXPECT_TRUE(parsed) << parsed.error();

  for (const char* broken : {"", "[1,", "{\"a\" 1}", "nul", "[1] 2"}) {
    bool visited = false;
    const auto refused = JsonValue::Parse(broken, [&](const JsonValue&) { visited = true; });
    EXPECT_FALSE(refused) << broken;
    EXPECT_FALSE(visited) << broken;
  }
}

// The writer's texts are byte for byte the parser's own dump of the same document, compact
// and indented, with broken UTF-8 replaced the same way.
TEST(JsonWriterTest, WritesWhatTheParserWouldDump) {
  struct Case {
    const char* name;
    void (*write)(JsonWriter&);
    nlohmann::json same;
  };
  const Case cases[] = {
      {"empty object", [](JsonWriter& w) { w.BeginObject().EndObject(); }, nlohmann::json::object()},
      {"empty array", [](JsonWriter& w) { w.BeginArray().EndArray(); }, nlohmann::json::array()},
      {"settings",
       [](JsonWriter& w) {
         w.BeginObject().Key("A").String("one").Key("B").Int(-2147483647 - 1).Key("C").Int(7).EndObject();
       },
       nlohmann::json{{"A", "one"}, {"B", -2147483647 - 1}, {"C", 7}}},
      {"escapes and UTF-8",
       [](JsonWriter& w) {
         w.BeginObject().Key("q\"k").String("a\"b\\c\nd\t\x01\x1f\x7f \xd8\xa7 \xf0\x9f\x98\x80").EndObject();
       },
       nlohmann::json{{"q\"k", "a\"b\\c\nd\t\x01\x1f\x7f \xd8\xa7 \xf0\x9f\x98\x80"}}},
      {"nested",
       [](JsonWriter& w) {
         w.BeginObject().Key("list").BeginArray().Int(1).BeginObject().EndObject().BeginArray().EndArray();
         w.BeginObject().Key("x").Bool(true).Key("y").Null().EndObject().EndArray().Key("z").Bool(false).EndObject();
       },
       nlohmann::json{{"list", {1, nlohmann::json::object(), nlohmann::json::array(), {{"x", true}, {"y", nullptr}}}},
                      {"z", false}}},
      {"64-bit integers",
       [](JsonWriter& w) {
         w.BeginArray().Int(std::numeric_limits<std::int64_t>::min()).Int(std::numeric_limits<std::int64_t>::max());
         w.EndArray();
       },
       nlohmann::json{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int indent : {-1, 0, 2, 4}) {
      JsonWriter writer(indent);
      c.write(writer);
      EXPECT_EQ(writer.Text(), c.same.dump(indent)) << "indent " << indent;
    }
  }
  // Bytes that are not UTF-8 become U+FFFD as the parser's dump makes them, and read back.
  for (const std::string& broken : {std::string("\xff"), std::string("a\xc3"), std::string("\xe2\x82 x"),
                                    std::string("\xed\xa0\x80"), std::string("\xf8\x88\x80\x80\x80")}) {
    JsonWriter writer;
    writer.BeginArray().String(broken).EndArray();
    const std::string expected =
        nlohmann::json::array({broken}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    EXPECT_EQ(writer.Text(), expected);
    EXPECT_TRUE(JsonValue::Parse(writer.Text(), [](const JsonValue& top) { EXPECT_TRUE(top[0].String()); }));
  }
}

}  // namespace
