// The lenient reader and the field tables, on records of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <string>
#include <vector>

#include "platform/json/RecordFields.h"

namespace {

using platform::json::Decode;
using platform::json::Fields;
using platform::json::JsonObject;

struct Tag {
  std::string label;
  // The default shows in the results: a record without this key, or with an unreadable value, ends
  // up with 0.
  std::int32_t weight = 0;
};

struct Item {
  std::string name;
  std::int32_t count = 0;
  Tag tag;
  std::vector<Tag> tags;
};

// Each table ties JSON keys to the members of one struct. kTag has to come first because kItem
// uses it twice, for the single nested record and for the elements of the list.
constexpr auto kTag = Fields<Tag>(WM_JSON_TEXT(Tag, label), WM_JSON_INT(Tag, weight));
constexpr auto kItem = Fields<Item>(WM_JSON_TEXT(Item, name), WM_JSON_INT(Item, count), WM_JSON_NESTED(Item, tag, kTag),
                                    WM_JSON_LIST(Item, tags, kTag));

// Reads the value `json` (any JSON text) as a text field that starts out as `initial`.
std::string ReadText(const std::string& json, std::string initial = "untouched") {
  // The value is wrapped as the only member of an object, since a bare value is not accepted as a
  // body. The lambda writes straight into the by-value parameter, which is then returned, so a
  // field the reader skips comes back with its starting text.
  const auto parsed = JsonObject::Parse("{\"v\":" + json + "}", [&](const JsonObject& o) { o.Text("v", initial); });
  EXPECT_TRUE(parsed) << parsed.error();
  return initial;
}

// The starting value 77 differs from 0 to keep two outcomes apart: an unusable value gives 0,
// while null gives 77 because the field is not written.
std::int32_t ReadInt(const std::string& json, std::int32_t initial = 77) {
  const auto parsed = JsonObject::Parse("{\"v\":" + json + "}", [&](const JsonObject& o) { o.Int("v", initial); });
  EXPECT_TRUE(parsed) << parsed.error();
  return initial;
}

struct TextCase {
  const char* json;
  const char* expected;
};

class TextFieldTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFieldTest, ReadsValue) { EXPECT_EQ(ReadText(GetParam().json), GetParam().expected) << GetParam().json; }

// Integers keep every digit up to the 64-bit limits, which a trip through double would round.
// Fractions are written from their value and not copied from the source, so 30.044420 loses its
// last zero, 12.0 becomes 12 and 1e21 becomes 1e+21.
INSTANTIATE_TEST_SUITE_P(Kinds, TextFieldTest,
                         ::testing::Values(TextCase{R"("plain")", "plain"}, TextCase{R"("")", ""}, TextCase{"12", "12"},
                                           TextCase{"-7", "-7"}, TextCase{"0", "0"},
                                           TextCase{"18446744073709551615", "18446744073709551615"},
                                           TextCase{"-9223372036854775808", "-9223372036854775808"},
                                           TextCase{"1.5", "1.5"}, TextCase{"0.1", "0.1"},
                                           TextCase{"30.044420", "30.04442"}, TextCase{"31.2357116", "31.2357116"},
                                           TextCase{"-0.5", "-0.5"}, TextCase{"12.0", "12"}, TextCase{"1e21", "1e+21"},
                                           // Kinds with no text of their own leave the field as it was; so does null.
                                           TextCase{"true", "untouched"}, TextCase{"null", "untouched"},
                                           TextCase{"[]", "untouched"}, TextCase{R"({"a":1})", "untouched"},
                                           // Escapes and multi-byte text come out as UTF-8.
                                           TextCase{R"("caf\u00e9")", "caf\xc3\xa9"},
                                           TextCase{"\"\xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9\"",
                                                    "\xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9"},
                                           TextCase{R"("\ud83d\ude00 ok")", "\xf0\x9f\x98\x80 ok"},
                                           TextCase{R"("a\"b\\c\nd")", "a\"b\\c\nd"}));

struct IntCase {
  const char* json;
  std::int32_t expected;
};

class IntFieldTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntFieldTest, ReadsValue) { EXPECT_EQ(ReadInt(GetParam().json), GetParam().expected) << GetParam().json; }

// Quoted and bare numbers follow the same rules: spaces around the digits are ignored, and a
// fraction or exponent is fine when the value is whole, so 1e3 gives 1000. One past the upper
// limit, 2147483648, gives 0 and does not wrap to a negative number.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IntFieldTest,
    ::testing::Values(IntCase{"12", 12}, IntCase{"-5", -5}, IntCase{"0", 0}, IntCase{R"("12")", 12},
                      IntCase{R"(" 40 ")", 40}, IntCase{R"("-3")", -3}, IntCase{R"("12.0")", 12}, IntCase{"12.0", 12},
                      IntCase{"1e3", 1000}, IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{R"("2147483647")", 2147483647},
                      // Out of range, fractional, non-numeric or of another kind: 0.
                      IntCase{"2147483648", 0}, IntCase{"-2147483649", 0}, IntCase{"18446744073709551615", 0},
                      IntCase{R"("99999999999")", 0}, IntCase{R"("99999999999999999999999")", 0}, IntCase{"12.5", 0},
                      IntCase{R"("12.5")", 0}, IntCase{R"("abc")", 0}, IntCase{R"("")", 0}, IntCase{R"("12abc")", 0},
                      IntCase{R"("0x10")", 0}, IntCase{R"("nan")", 0}, IntCase{R"("inf")", 0}, IntCase{"true", 0},
                      IntCase{"[1]", 0}, IntCase{R"({"n":1})", 0},
                      // null leaves the field as it was.
                      IntCase{"null", 77}));

TEST(JsonObjectTest, MissingKeyLeavesFieldsUntouched) {
  std::string text = "kept";
  std::int32_t number = 5;
  // The parse itself must succeed: a missing key is no error, and the callback still runs its
  // reads.
  ASSERT_TRUE(JsonObject::Parse(R"({"other":"x"})", [&](const JsonObject& o) {
    o.Text("v", text);
    o.Int("v", number);
  }));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(number, 5);
}

TEST(JsonObjectTest, KeysAreCaseSensitive) {
  // Both spellings of the first key are present, so a reader that ignored case could pick the
  // wrong one; COUNT must not reach count.
  auto item = Decode(R"({"Name":"upper","name":"lower","COUNT":3})", kItem);
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->name, "lower");
  EXPECT_EQ(item->count, 0);
}

TEST(JsonObjectTest, NumbersStayPointedUnderACommaLocale) {
  // Stands in for a system locale with a decimal comma, so the test does not depend on which
  // locales are installed.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale takes ownership of the facet, so nothing deletes it here. Formatting that followed
  // the global locale would now give 2,25.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  const std::string text = ReadText("2.25");
  // The global locale is shared by the whole process, so it is put back before the check and later
  // tests run under the old one.
  std::locale::global(previous);
  EXPECT_EQ(text, "2.25");
}

struct BadBody {
  const char* name;
  const char* body;
};

class NotAnObjectTest : public ::testing::TestWithParam<BadBody> {};

// Leniency stops at the body: a field of the wrong kind is tolerated, but a body that is not one
// complete, valid object fails as a whole and carries a message.
TEST_P(NotAnObjectTest, FailsWithError) {
  auto item = Decode(GetParam().body, kItem);
  EXPECT_FALSE(item);
  EXPECT_FALSE(item.error().empty());
}

// Well-formed JSON of another kind fails as well, so null is an error as a body although it is
// harmless as a field. The last argument names each case in the test output; such names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NotAnObjectTest,
    ::testing::Values(BadBody{"Html", "<html><body><h1>500 Internal Server Error</h1></body></html>"},
                      BadBody{"Empty", ""}, BadBody{"Truncated", R"({"name":"a","tags":[{"label":)"},
                      BadBody{"TrailingGarbage", R"({"name":"a"} extra)"}, BadBody{"Array", R"([{"name":"a"}])"},
                      BadBody{"Number", "12"}, BadBody{"Text", R"("name")"}, BadBody{"Null", "null"},
                      BadBody{"InvalidUtf8", "{\"name\":\"\xff\xfe\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeTest, ReadsNestedRecordAndListInOrder) {
  auto item = Decode(R"({"name":"n","count":"3","tag":{"label":"main","weight":2},
                        "tags":[{"label":"a","weight":1},{"label":"b"},{"label":"c","weight":"9"}]})",
                     kItem);
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->name, "n");
  EXPECT_EQ(item->count, 3);
  EXPECT_EQ(item->tag.label, "main");
  EXPECT_EQ(item->tag.weight, 2);
  // The size is asserted, not merely expected, because the lines below index the list.
  ASSERT_EQ(item->tags.size(), 3u);
  EXPECT_EQ(item->tags[0].label, "a");
  EXPECT_EQ(item->tags[1].label, "b");
  // The second element has no weight and keeps the default; nothing carries over from the element
  // before it.
  EXPECT_EQ(item->tags[1].weight, 0);
  EXPECT_EQ(item->tags[2].label, "c");
  EXPECT_EQ(item->tags[2].weight, 9);
}

struct ShapeCase {
  const char* name;
  const char* body;
  std::string tagLabel;
  std::vector<std::string> tagLabels;
};

class WrongShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// A nested record takes only an object, a list only an array; other shapes leave them default
// while the rest of the record is still read.
TEST_P(WrongShapeTest, LeavesFieldDefault) {
  auto item = Decode(GetParam().body, kItem);
  ASSERT_TRUE(item) << item.error();
  // The name proves that decoding went on past the misshapen member and did not give up on the
  // record.
  EXPECT_EQ(item->name, "still read");
  EXPECT_EQ(item->tag.label, GetParam().tagLabel);
  // Collecting the labels lets one comparison check the count, the content and the order.
  std::vector<std::string> labels;
  for (const auto& tag : item->tags) labels.push_back(tag.label);
  EXPECT_EQ(labels, GetParam().tagLabels);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WrongShapeTest,
    ::testing::Values(
        ShapeCase{"ArrayForRecord", R"({"name":"still read","tag":[{"label":"x"}]})", "", {}},
        ShapeCase{"TextForRecord", R"({"name":"still read","tag":"x"})", "", {}},
        ShapeCase{"NullRecordAndList", R"({"name":"still read","tag":null,"tags":null})", "", {}},
        ShapeCase{"ObjectForList", R"({"name":"still read","tags":{"label":"x"}})", "", {}},
        ShapeCase{"EmptyList", R"({"name":"still read","tags":[]})", "", {}},
        // Elements that are no objects are skipped; the others keep their order.
        ShapeCase{
            "MixedList", R"({"name":"still read","tags":[{"label":"a"},1,null,"x",[],{"label":"b"}]})", "", {"a", "b"}},
        ShapeCase{
            "ExtraKeysEverywhere",
            R"({"zz":1,"name":"still read","tag":{"label":"t","deep":{"x":[1,2]}},"tags":[{"q":true,"label":"a"}]})",
            "t",
            {"a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Either value is accepted, so callers must not rely on which duplicate wins; the test only
// demands that the record decodes and holds one of them.
TEST(DecodeTest, DuplicateKeyKeepsOneValueWithoutFailing) {
  auto item = Decode(R"({"name":"first","name":"second"})", kItem);
  ASSERT_TRUE(item) << item.error();
  EXPECT_TRUE(item->name == "first" || item->name == "second");
}

TEST(DecodeTest, DeepNestingOfUndeclaredKeysIsHandled) {
  std::string body = R"({"name":"deep","junk":)";
  // Builds 5000 nested arrays, correctly closed, under a key no table declares. The body is valid
  // JSON, so the reader has to get through that depth without failing and still deliver the name.
  body += std::string(5000, '[') + std::string(5000, ']') + "}";
  auto item = Decode(body, kItem);
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->name, "deep");
}

}  // namespace
