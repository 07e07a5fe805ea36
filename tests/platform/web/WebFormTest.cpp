/*
 * Checks how a WebForm turns its fields into a request body: the parameterised cases pin the
 * percent-encoding of single values, and the two plain tests pin field order, encoded names and
 * the switch to multipart that a file part brings.
 */
#include <gtest/gtest.h>

#include "platform/web/WebForm.h"

namespace platform::web {
namespace {

struct EncodingCase {
  const char* value;
  const char* encoded;
};

class UrlEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Every byte outside the unreserved set must be escaped, or a value could split the form.
TEST_P(UrlEncodingTest, ValueIsPercentEncoded) {
  WebForm form;
  form.AddField("k", GetParam().value);
  EXPECT_EQ(form.UrlEncoded(), std::string("k=") + GetParam().encoded);
}

// Escaping works byte by byte: the two UTF-8 bytes C3 A9 come out as %C3%A9. A space becomes %20
// rather than a plus.
INSTANTIATE_TEST_SUITE_P(Values, UrlEncodingTest,
                         ::testing::Values(EncodingCase{"plain-Text_1.2~", "plain-Text_1.2~"},
                                           EncodingCase{"x y", "x%20y"}, EncodingCase{"a&b=c", "a%26b%3Dc"},
                                           EncodingCase{"1+1", "1%2B1"}, EncodingCase{"", ""},
                                           EncodingCase{"50%", "50%25"}, EncodingCase{"a/b?c#d", "a%2Fb%3Fc%23d"},
                                           EncodingCase{"caf\xC3\xA9", "caf%C3%A9"},
                                           EncodingCase{"line\r\nbreak", "line%0D%0Abreak"}));

TEST(WebFormTest, KeepsFieldOrderAndEncodesNames) {
  WebForm form;
  form.AddField("z", "1");
  form.AddField("a b", "2");
  form.AddField("m", "");
  // An empty value still leaves its name and equals sign in the body.
  EXPECT_EQ(form.UrlEncoded(), "z=1&a%20b=2&m=");
  EXPECT_FALSE(form.HasFilePart());
}

TEST(WebFormTest, FilePartMakesTheFormMultipartAndKeepsItsPlace) {
  WebForm form;
  form.AddField("a", "1");
  form.AddBinaryData("photo", {0, 1, 2}, "p.png", "image/png");
  form.AddField("b", "2");
  ASSERT_TRUE(form.HasFilePart());
  // Fatal on purpose: the indexing below would run past the end of a shorter list.
  ASSERT_EQ(form.Parts().size(), 3u);
  EXPECT_EQ(form.Parts()[1].name, "photo");
  EXPECT_TRUE(form.Parts()[1].isFile);
  EXPECT_EQ(form.Parts()[2].name, "b");
}

}  // namespace
}  // namespace platform::web
