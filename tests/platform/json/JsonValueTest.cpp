// The general view of a parsed document, the document that owns its tree, and the writer, whose
// texts are the ones clients and stored files have always had (recorded from the parser's own
// dump of the same documents).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"

namespace {

using platform::json::JsonDocument;
using platform::json::JsonValue;
using platform::json::JsonWriter;

// What a file of the kinds the build tools read holds: arrays at the top, arrays of arrays,
// objects whose keys are data.
TEST(JsonValueTest, ReadsEveryKindAndNesting) {
  const char* text = R"([{"name":"Aswan","lat":"24.09","arcs":[[0,1],[-2,3]],"scale":[0.5,2e-3]},
                          {"name":null,"big":18446744073709551615,"fraction":12.0,"n":-7,"yes":true,"no":false}, 3, "x"])";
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
    EXPECT_EQ(second.Get("yes").Bool(), true);
    EXPECT_EQ(second.Get("no").Bool(), false);
    EXPECT_FALSE(second.Get("n").Bool());  // a number is no truth value
    std::vector<std::string> keys;
    for (const auto& [key, value] : second.Members()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"big", "fraction", "n", "name", "no", "yes"}));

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
    const char* texts[4];  // compact, then indented by 0, 2 and 4
  };
  const Case cases[] = {
      {"empty object", [](JsonWriter& w) { w.BeginObject().EndObject(); }, {"{}", "{}", "{}", "{}"}},
      {"empty array", [](JsonWriter& w) { w.BeginArray().EndArray(); }, {"[]", "[]", "[]", "[]"}},
      {"settings",
       [](JsonWriter& w) {
         w.BeginObject().Key("A").String("one").Key("B").Int(-2147483647 - 1).Key("C").Int(7).EndObject();
       },
       {"{\"A\":\"one\",\"B\":-2147483648,\"C\":7}", "{\n\"A\": \"one\",\n\"B\": -2147483648,\n\"C\": 7\n}",
        "{\n  \"A\": \"one\",\n  \"B\": -2147483648,\n  \"C\": 7\n}",
        "{\n    \"A\": \"one\",\n    \"B\": -2147483648,\n    \"C\": 7\n}"}},
      {"escapes and UTF-8",
       [](JsonWriter& w) {
         w.BeginObject().Key("q\"k").String("a\"b\\c\nd\t\x01\x1f\x7f \xd8\xa7 \xf0\x9f\x98\x80").EndObject();
       },
       {"{\"q\\\"k\":\"a\\\"b\\\\c\\nd\\t\\u0001\\u001f\x7f"
        " \xd8"
        "\xa7"
        " \xf0"
        "\x9f"
        "\x98"
        "\x80"
        "\"}",
        "{\n\"q\\\"k\": \"a\\\"b\\\\c\\nd\\t\\u0001\\u001f\x7f"
        " \xd8"
        "\xa7"
        " \xf0"
        "\x9f"
        "\x98"
        "\x80"
        "\"\n}",
        "{\n  \"q\\\"k\": \"a\\\"b\\\\c\\nd\\t\\u0001\\u001f\x7f"
        " \xd8"
        "\xa7"
        " \xf0"
        "\x9f"
        "\x98"
        "\x80"
        "\"\n}",
        "{\n    \"q\\\"k\": \"a\\\"b\\\\c\\nd\\t\\u0001\\u001f\x7f"
        " \xd8"
        "\xa7"
        " \xf0"
        "\x9f"
        "\x98"
        "\x80"
        "\"\n}"}},
      {"nested",
       [](JsonWriter& w) {
         w.BeginObject().Key("list").BeginArray().Int(1).BeginObject().EndObject().BeginArray().EndArray();
         w.BeginObject().Key("x").Bool(true).Key("y").Null().EndObject().EndArray().Key("z").Bool(false).EndObject();
       },
       {"{\"list\":[1,{},[],{\"x\":true,\"y\":null}],\"z\":false}",
        "{\n\"list\": [\n1,\n{},\n[],\n{\n\"x\": true,\n\"y\": null\n}\n],\n\"z\": false\n}",
        "{\n  \"list\": [\n    1,\n    {},\n    [],\n    {\n      \"x\": true,\n      \"y\": null\n    }\n  ],\n  "
        "\"z\": false\n}",
        "{\n    \"list\": [\n        1,\n        {},\n        [],\n        {\n            \"x\": true,\n            "
        "\"y\": null\n        }\n    ],\n    \"z\": false\n}"}},
      {"64-bit integers",
       [](JsonWriter& w) {
         w.BeginArray().Int(std::numeric_limits<std::int64_t>::min()).Int(std::numeric_limits<std::int64_t>::max());
         w.EndArray();
       },
       {"[-9223372036854775808,9223372036854775807]", "[\n-9223372036854775808,\n9223372036854775807\n]",
        "[\n  -9223372036854775808,\n  9223372036854775807\n]",
        "[\n    -9223372036854775808,\n    9223372036854775807\n]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int indent : {-1, 0, 2, 4}) {
      JsonWriter writer(indent);
      c.write(writer);
      EXPECT_EQ(writer.Text(), c.texts[indent < 0 ? 0 : 1 + indent / 2]) << "indent " << indent;
    }
  }
  // Every string comes out escaped as clients read it; bytes that are not UTF-8 become U+FFFD,
  // and the text reads back. Plain text is read eight bytes at a time: the cases put what needs
  // escaping on either side of a step.
  struct Text {
    std::string in;
    std::string out;
  };
  const Text texts[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"quote \" and backslash \\ and slash /", "\"quote \\\" and backslash \\\\ and slash /\""},
      {std::string("nul \0 inside", 12), "\"nul \\u0000 inside\""},
      {"\x08"
       "\x0c"
       "\n\x0d"
       "\x09"
       "",
       "\"\\b\\f\\n\\r\\t\""},
      {"\x01"
       "\x1f"
       "\x7f"
       "",
       "\"\\u0001\\u001f\x7f"
       "\""},
      {"Arabic \xd8"
       "\xa7"
       "\xd9"
       "\x84"
       "\xd9"
       "\x87"
       "\xd8"
       "\xb1"
       "\xd9"
       "\x85"
       " and an emoji \xf0"
       "\x9f"
       "\x97"
       "\xbf"
       "",
       "\"Arabic \xd8"
       "\xa7"
       "\xd9"
       "\x84"
       "\xd9"
       "\x87"
       "\xd8"
       "\xb1"
       "\xd9"
       "\x85"
       " and an emoji \xf0"
       "\x9f"
       "\x97"
       "\xbf"
       "\""},
      {"\xe2"
       "\x80"
       "\x94"
       " dash, \xef"
       "\xbf"
       "\xbd"
       " replacement",
       "\"\xe2"
       "\x80"
       "\x94"
       " dash, \xef"
       "\xbf"
       "\xbd"
       " replacement\""},
      {"lone continuation \x80"
       " byte",
       "\"lone continuation \xef"
       "\xbf"
       "\xbd"
       " byte\""},
      {"cut short \xe2"
       "\x80"
       "",
       "\"cut short \xef"
       "\xbf"
       "\xbd"
       "\""},
      {"overlong \xc0"
       "\xaf"
       " slash",
       "\"overlong \xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       " slash\""},
      {"surrogate \xed"
       "\xa0"
       "\x80"
       " half",
       "\"surrogate \xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       " half\""},
      {"beyond unicode \xf4"
       "\x90"
       "\x80"
       "\x80"
       "",
       "\"beyond unicode \xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\""},
      {"\xff"
       "\xfe"
       "",
       "\"\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\""},
      {"0123456\x01"
       "",
       "\"0123456\\u0001\""},
      {"01234567\"89", "\"01234567\\\"89\""},
      {"0123456789abcde\\", "\"0123456789abcde\\\\\""},
      {"0123456789abcdef0123456789abcdef \xc3"
       "\xa9"
       " 0123456789abcdef\x1f"
       "",
       "\"0123456789abcdef0123456789abcdef \xc3"
       "\xa9"
       " 0123456789abcdef\\u001f\""},
      {"0123456789abcdef0123456789abcdef \xc3"
       " 0123456789abcdef",
       "\"0123456789abcdef0123456789abcdef \xef"
       "\xbf"
       "\xbd"
       " 0123456789abcdef\""},
      {"\xff"
       "",
       "\"\xef"
       "\xbf"
       "\xbd"
       "\""},
      {"a\xc3"
       "",
       "\"a\xef"
       "\xbf"
       "\xbd"
       "\""},
      {"\xe2"
       "\x82"
       " x",
       "\"\xef"
       "\xbf"
       "\xbd"
       " x\""},
      {"\xf8"
       "\x88"
       "\x80"
       "\x80"
       "\x80"
       "",
       "\"\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\xef"
       "\xbf"
       "\xbd"
       "\""},
  };
  for (const Text& t : texts) {
    JsonWriter writer;
    writer.String(t.in);
    EXPECT_EQ(writer.Text(), t.out);
    JsonWriter asKey;
    asKey.BeginObject().Key(t.in).Int(1).EndObject();
    EXPECT_EQ(asKey.Text(), "{" + t.out + ":1}");
    EXPECT_TRUE(JsonValue::Parse(writer.Text(), [](const JsonValue& top) { EXPECT_TRUE(top.String()); }));
  }
}

// Numbers other than integers keep the digits clients have always been sent, which are not
// always the shortest ("175.28254569999999"); a whole number keeps its ".0".
TEST(JsonWriterTest, NumbersKeepTheirText) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0x0p+0, "0.0"},
      {-0x0p+0, "-0.0"},
      {0x1p+0, "1.0"},
      {0x1.fp+4, "31.0"},
      {-0x1.4p+1, "-2.5"},
      {0x1.999999999999ap-4, "0.1"},
      {0x1.a36e2eb1c432dp-14, "0.0001"},
      {0x1.4f8b588e368f1p-17, "1e-05"},
      {0x1.02e4b6ce5dc68p-13, "0.00012345"},
      {0x1.6bcc41e9p+46, "100000000000000.0"},
      {0x1.c6bf52634p+49, "1e+15"},
      {0x1.1c37937e08p+53, "1e+16"},
      {0x1.1eb2d66005835p+997, "1.5e+300"},
      {0x0.0000000000001p-1022, "5e-324"},
      {0x1.dfaaf251c193bp+4, "29.979235"},
      {0x1.f225b0ff10ecbp+4, "31.134202"},
      {0x1.5e90a9d47a403p+7, "175.28254569999999"},
      {0x1.29048c06331fep+5, "37.127220199999996"},
      {-0x1.fb59beede6f8cp+3, "-15.854705299999999"},
      {0x1.fffffffffffffp+1023, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    JsonWriter writer;
    writer.Number(c.value);
    EXPECT_EQ(writer.Text(), c.text) << c.value;
  }
  JsonWriter list;
  list.BeginObject().Key("at").BeginArray().Number(31.25).Number(-0.5).EndArray().EndObject();
  EXPECT_EQ(list.Text(), R"({"at":[31.25,-0.5]})");
}

// A value written by another writer goes in as it stands, in any place a value goes.
TEST(JsonWriterTest, RawValuesTakeTheirPlace) {
  JsonWriter inner;
  inner.BeginObject().Key("id").String("7").EndObject();
  for (const int indent : {-1, 2}) {
    JsonWriter outer(indent);
    outer.BeginObject().Key("data").BeginArray().Raw(inner.Text()).Raw(inner.Text()).EndArray();
    outer.Key("n").Raw("12").EndObject();
    EXPECT_EQ(outer.Text(), indent < 0
                                ? R"({"data":[{"id":"7"},{"id":"7"}],"n":12})"
                                : "{\n  \"data\": [\n    {\"id\":\"7\"},\n    {\"id\":\"7\"}\n  ],\n  \"n\": 12\n}");
  }
}

// A document outlives the text it was read from, and its views live as long as it or a copy.
TEST(JsonDocumentTest, OwnsItsTreeAndAnswersByPath) {
  std::optional<JsonDocument> kept;
  {
    std::string text = R"({"status_code":"1","data":[{"id":"4","n":6,"x":null}],"total":-3})";
    auto parsed = JsonDocument::Parse(text);
    ASSERT_TRUE(parsed) << parsed.error();
    text.assign(text.size(), ' ');  // the document holds no view of the text
    kept = *parsed;                 // a copy shares the tree
  }
  const JsonDocument& answer = *kept;
  EXPECT_TRUE(answer.IsObject());
  EXPECT_EQ(answer["status_code"], "1");
  EXPECT_NE(answer["status_code"], "0");
  EXPECT_NE(answer["status_code"], 1);  // a string is no number
  EXPECT_EQ(answer["data"][0]["id"], "4");
  EXPECT_EQ(answer["data"][0]["n"], 6);
  EXPECT_EQ(answer["total"], -3);
  EXPECT_NE(answer["total"], 18446744073709551613U);  // the same bits, another number
  EXPECT_FALSE(answer["total"].Bool());
  EXPECT_NE(answer["data"][0]["n"], "6");
  EXPECT_TRUE(answer["data"][0].Has("x"));  // present, though null
  EXPECT_TRUE(answer["data"][0]["x"].IsNull());
  EXPECT_FALSE(answer["data"][0].Has("y"));
  EXPECT_FALSE(answer["data"].Has("id"));  // an array has no members
  EXPECT_TRUE(answer["missing"][3]["deeper"].IsNull());
  EXPECT_EQ(answer["data"].Dump(), R"([{"id":"4","n":6,"x":null}])");
  EXPECT_EQ(answer["missing"].Dump(), "null");
  std::ostringstream out;
  out << answer["data"][0]["id"];
  EXPECT_EQ(out.str(), "\"4\"");

  // Equal values compare equal whatever document holds them; numbers by value.
  const auto other = JsonDocument::Parse(R"( {"n" : 6.0, "id" : "4", "x": null} )");
  ASSERT_TRUE(other);
  EXPECT_EQ(answer["data"][0], *other);
  EXPECT_NE(answer["data"], *other);
  EXPECT_EQ(answer["missing"], JsonDocument());  // both null

  for (const char* broken : {"", "{", "[1,]", "{\"a\":1} x"}) {
    const auto refused = JsonDocument::Parse(broken);
    EXPECT_FALSE(refused) << broken;
    EXPECT_TRUE(JsonDocument::Parse(broken).value_or(JsonDocument()).IsNull());
  }
}

}  // namespace
