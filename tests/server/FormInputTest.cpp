// The server reads forms from the bytes a client sent: URL-encoded text, multipart bodies
// with binary files, and everything an attacker can make of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/http/FormInput.h"

namespace server::testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each case compares the whole list of pairs, so order, repeats and dropped pieces all count. A
// piece is cut at its first '=': "a=b=c" becomes the name a with the value "b=c".
TEST(FormInputUrlEncoded, PairsAreDecodedInOrder) {
  struct Case {
    const char* what;
    std::string text;
    // Values are std::string so that a NUL can sit inside one: the "%00" case expects
    // std::string("x\0y", 3), since a literal without its length would end after the x.
    Pairs expected;
  };
  // The UTF-8 value is written as two adjoining literals because a hex escape takes in every hex
  // digit after it: \xAB followed directly by d would be read as one larger number. In "%zz%4" and
  // "100%" the percent signs lack their two hex digits, so the text comes through unchanged.
  const Case cases[] = {
      {"plain", "a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"blanks and escapes", "name=Khan+el%2DKhalili%21", {{"name", "Khan el-Khalili!"}}},
      {"escaped name", "first%20name=Ana", {{"first name", "Ana"}}},
      {"UTF-8 escapes",
       "q=S%C4%ABd%C4%AB",
       {{"q",
         "S\xC4\xAB"
         "d\xC4\xAB"}}},
      {"a name without a value", "flag&a=1", {{"flag", ""}, {"a", "1"}}},
      {"an empty value", "a=&b=2", {{"a", ""}, {"b", "2"}}},
      {"a value without a name is dropped", "=x&a=1", {{"a", "1"}}},
      {"empty pieces are skipped", "&&a=1&&", {{"a", "1"}}},
      {"repeated names are all kept", "a=1&a=2", {{"a", "1"}, {"a", "2"}}},
      {"'=' inside a value", "a=b=c", {{"a", "b=c"}}},
      {"bad escapes stay as sent", "a=%zz%4&b=100%", {{"a", "%zz%4"}, {"b", "100%"}}},
      {"a NUL byte", "a=x%00y", {{"a", std::string("x\0y", 3)}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FormInput::ParseUrlEncoded(c.text), c.expected) << c.what;
}

// An empty string stands for no usable boundary, whether the parameter is missing, empty or left
// with an open quote, or the type is not multipart/form-data. Type and parameter names match in
// any letter case, while the value keeps its own.
TEST(FormInputMultipart, TheBoundaryComesFromTheContentType) {
  struct Case {
    const char* contentType;
    const char* boundary;
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=XyZ", "XyZ"},
      {"multipart/form-data;boundary=XyZ", "XyZ"},
      {"Multipart/Form-Data; charset=utf-8; BOUNDARY=q1", "q1"},
      {"multipart/form-data; boundary=\"with space\"", "with space"},
      {"multipart/form-data; boundary=\"esc\\\"aped\"", "esc\"aped"},
      {"multipart/form-data; boundary=first; boundary=second", "first"},
      {"multipart/form-data", ""},
      {"multipart/form-data; boundary=", ""},
      {"multipart/form-data; boundary=\"unterminated", ""},
      {"multipart/mixed; boundary=XyZ", ""},
      {"application/x-www-form-urlencoded; boundary=XyZ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormInput::MultipartBoundary(c.contentType), c.boundary) << c.contentType;
  // Seventy characters is the longest boundary the multipart standard allows: 70 are taken whole,
  // and 71 give the empty string rather than a boundary cut to fit.
  EXPECT_EQ(FormInput::MultipartBoundary("multipart/form-data; boundary=" + std::string(70, 'b')),
            std::string(70, 'b'));
  EXPECT_EQ(FormInput::MultipartBoundary("multipart/form-data; boundary=" + std::string(71, 'b')), "");
}

// Builds one text part for the boundary XyZ. It ends with the CRLF that belongs to the next
// delimiter, so calls can be joined with +, but the caller must add the closing "--XyZ--". The
// name goes between the quotes unescaped, so a case with a quote in the name writes its part by
// hand.
std::string Field(const std::string& name, const std::string& value) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

TEST(FormInputMultipart, WellFormedBodiesGiveTheirParts) {
  // Every byte value, and the delimiter's own bytes followed by something else.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // Three near misses of the delimiter: the boundary with an X after it, with a single dash, and
  // cut to "--Xy" right before the real one. A search that stopped at the first "--XyZ" would cut
  // the file short.
  binary += "\r\n--XyZX\r\n--XyZ-\r\n--Xy";
  struct Case {
    const char* what;
    std::string body;
    std::vector<FormInput::Part> expected;
  };
  // In the CRLF case the value ends in CRLF and Field adds another. Just the last one belongs to
  // the delimiter, so the value must come back with its own line end.
  const Case cases[] = {
      {"fields and a file",
       Field("token", "abc") +
           "--XyZ\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"me.png\"\r\n"
           "Content-Type: image/png\r\n\r\n" +
           binary + "\r\n--XyZ--\r\n",
       {{"token", "", "", "abc"}, {"photo", "me.png", "image/png", binary}}},
      {"preamble and epilogue", "ignored text\r\n" + Field("a", "1") + "--XyZ--\r\nignored too", {{"a", "", "", "1"}}},
      {"no CRLF after the closing delimiter", Field("a", "1") + "--XyZ--", {{"a", "", "", "1"}}},
      {"blanks after a delimiter",
       "--XyZ  \t\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--XyZ--",
       {{"a", "", "", "1"}}},
      {"header names in any case, unquoted names",
       "--XyZ\r\ncontent-disposition: FORM-DATA; NAME=a; FileName=x.bin\r\nCONTENT-TYPE: "
       "text/plain\r\n\r\n1\r\n--XyZ--",
       {{"a", "x.bin", "text/plain", "1"}}},
      {"escaped quote in a name",
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\\\"b\"\r\n\r\n1\r\n--XyZ--",
       {{"a\"b", "", "", "1"}}},
      {"empty content", Field("a", "") + "--XyZ--", {{"a", "", "", ""}}},
      {"repeated fields are all kept",
       Field("a", "1") + Field("a", "2") + "--XyZ--",
       {{"a", "", "", "1"}, {"a", "", "", "2"}}},
      {"CRLF inside content", Field("a", "line1\r\nline2\r\n") + "--XyZ--", {{"a", "", "", "line1\r\nline2\r\n"}}},
      {"no parts at all", "--XyZ--\r\n", {}},
  };
  for (const Case& c : cases) {
    auto parts = FormInput::ParseMultipart(c.body, "XyZ");
    ASSERT_TRUE(parts) << c.what;
    // A different count stops the test here, as the loop below indexes both lists by the size of
    // the parsed one.
    ASSERT_EQ(parts->size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < parts->size(); ++i) {
      const FormInput::Part& got = (*parts)[i];
      const FormInput::Part& want = c.expected[i];
      EXPECT_EQ(got.name, want.name) << c.what;
      EXPECT_EQ(got.filename, want.filename) << c.what;
      EXPECT_EQ(got.contentType, want.contentType) << c.what;
      EXPECT_EQ(got.content, want.content) << c.what;
    }
  }
}

// One fault refuses the whole body, even when earlier parts were complete: Field("a", "1") without
// a closing delimiter yields no parts, so a cut-off upload cannot pass for a shorter form.
TEST(FormInputMultipart, BrokenBodiesAreRefused) {
  std::string manyParts;
  // The bound is inclusive, which makes kMaxParts + 1 parts, one too many. Each is well formed and
  // has its own name, so the count is what gets the body refused.
  for (size_t i = 0; i <= FormInput::kMaxParts; ++i) manyParts += Field("f" + std::to_string(i), "x");
  manyParts += "--XyZ--";
  struct Case {
    const char* what;
    std::string body;
  };
  // A delimiter has to follow a CRLF: in "1--XyZ--" the dashes are still content and the body has
  // no end. The padded header value alone is kMaxPartHeaderBytes long, so the header names and the
  // other line push the block past the limit.
  const Case cases[] = {
      {"no delimiter at all", "this is not multipart"},
      {"another boundary", "--Other\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--Other--"},
      {"cut short in the content", "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nZk7p"},
      {"cut short in the headers", "--XyZ\r\nContent-Disposition: form-da"},
      {"cut short after a delimiter", Field("a", "1") + "--XyZ"},
      {"no closing delimiter", Field("a", "1")},
      {"the closing delimiter glued to content", "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\n1--XyZ--"},
      {"bare LF line ends", "--XyZ\nContent-Disposition: form-data; name=a\n\n1\n--XyZ--\n"},
      {"bare LF inside the headers", "--XyZ\r\nContent-Disposition: form-data; name=a\nX: y\r\n\r\n1\r\n--XyZ--"},
      {"a part without a name", "--XyZ\r\nContent-Disposition: form-data; filename=x\r\n\r\n1\r\n--XyZ--"},
      {"a part without headers", "--XyZ\r\n\r\n1\r\n--XyZ--"},
      {"not form-data", "--XyZ\r\nContent-Disposition: attachment; name=a\r\n\r\n1\r\n--XyZ--"},
      {"a header line without a colon",
       "--XyZ\r\nContent-Disposition: form-data; name=a\r\nnonsense\r\n\r\n1\r\n--XyZ--"},
      {"a folded header line", "--XyZ\r\nContent-Disposition: form-data;\r\n name=a\r\n\r\n1\r\n--XyZ--"},
      {"an unterminated quoted name", "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\n1\r\n--XyZ--"},
      {"huge part headers", "--XyZ\r\nContent-Disposition: form-data; name=a\r\nX-Pad: " +
                                std::string(FormInput::kMaxPartHeaderBytes, 'p') + "\r\n\r\n1\r\n--XyZ--"},
      {"more parts than allowed", manyParts},
      {"an empty body", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(FormInput::ParseMultipart(c.body, "XyZ")) << c.what;
}

TEST(FormInputRequest, FieldsComeFromTheQueryAndTheBody) {
  struct Case {
    const char* what;
    std::string query;
    std::string contentType;
    std::string body;
    // 0 when the input was read, otherwise an HTTP status: 413 for a body over its limit, 400 for
    // a malformed one. A body of another type is no error; it reads as 0 and adds no fields.
    int status;
    std::optional<std::string> token;  // the field "token" as read
  };
  const std::string multipart =
      Field("token", "from-part") + Field("token", "second") +
      "--XyZ\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"\"\r\n\r\nnot a file\r\n--XyZ--\r\n";
  // The limit covers the whole body, name included: "token=" is 6 bytes, so kMaxUrlEncodedBytes -
  // 6 letters fill it exactly, and the next case exceeds it by 6. Cutting the multipart body at 40
  // bytes ends it inside the first header line, after 7 bytes of delimiter and CRLF and 33 of
  // header.
  const Case cases[] = {
      {"URL-encoded", "", "application/x-www-form-urlencoded", "token=abc", 0, "abc"},
      {"with a charset", "", "application/x-www-form-urlencoded; charset=UTF-8", "token=abc", 0, "abc"},
      {"the query's field wins over the body's", "token=q", "application/x-www-form-urlencoded", "token=b", 0, "q"},
      {"the first of repeated fields wins", "", "application/x-www-form-urlencoded", "token=1&token=2", 0, "1"},
      {"multipart", "", "multipart/form-data; boundary=XyZ", multipart, 0, "from-part"},
      {"another body type carries no fields", "", "application/json", "{\"token\":\"abc\"}", 0, std::nullopt},
      {"no body type", "token=q", "", "token=b", 0, "q"},
      {"URL-encoded at its limit", "", "application/x-www-form-urlencoded",
       "token=" + std::string(FormInput::kMaxUrlEncodedBytes - 6, 'a'), 0,
       std::string(FormInput::kMaxUrlEncodedBytes - 6, 'a')},
      {"URL-encoded over its limit", "", "application/x-www-form-urlencoded",
       "token=" + std::string(FormInput::kMaxUrlEncodedBytes, 'a'), 413, std::nullopt},
      {"multipart without a boundary", "", "multipart/form-data", multipart, 400, std::nullopt},
      {"multipart cut short", "", "multipart/form-data; boundary=XyZ", multipart.substr(0, 40), 400, std::nullopt},
  };
  for (const Case& c : cases) {
    FormInput form = FormInput::FromRequest(c.query, c.contentType, c.body);
    EXPECT_EQ(form.ReadStatus(), c.status) << c.what;
    EXPECT_EQ(form.Get("token"), c.token) << c.what;
  }
  // A part with an empty file name is a field, as browsers send an empty file input.
  FormInput form = FormInput::FromRequest("", "multipart/form-data; boundary=XyZ", multipart);
  EXPECT_EQ(form.Get("photo"), "not a file");
  EXPECT_EQ(form.File("photo"), nullptr);
}

TEST(FormInputRequest, FilesKeepTheirBytesAndTextMustBeUtf8) {
  // The length 18 is given because the bytes hold NULs, where a plain literal would end. The last
  // two, ff and fe, are not valid UTF-8.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
  const std::string body =
      Field("token", "abc") +
      "--XyZ\r\nContent-Disposition: form-data; name=\"profile_photo\"; filename=\"Profilephot.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      png + "\r\n--XyZ--\r\n";
  FormInput form = FormInput::FromRequest("", "multipart/form-data; boundary=XyZ", body);
  ASSERT_EQ(form.ReadStatus(), 0);
  const FormInput::FilePart* file = form.File("profile_photo");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "Profilephot.png");
  EXPECT_EQ(file->contentType, "image/png");
  EXPECT_EQ(file->content, png);
  // A file's bytes need not be text; a field's must be.
  EXPECT_EQ(form.BadEncodingField(), "");
  // The same two bytes that pass in the file above are refused in a text field, which is reported
  // by its name.
  FormInput bad =
      FormInput::FromRequest("", "multipart/form-data; boundary=XyZ", Field("name", "\xff\xfe") + "--XyZ--");
  EXPECT_EQ(bad.BadEncodingField(), "name");
  // The bytes c0 af are an overlong spelling of '/', which UTF-8 forbids. A file's name must be
  // text even though its content need not be, and a fault there is reported under a fixed label,
  // not under the part's name f.
  FormInput badFile = FormInput::FromRequest(
      "", "multipart/form-data; boundary=XyZ",
      "--XyZ\r\nContent-Disposition: form-data; name=f; filename=\"\xc0\xaf\"\r\n\r\nx\r\n--XyZ--");
  EXPECT_EQ(badFile.BadEncodingField(), "(file part)");
}

}  // namespace
}  // namespace server::testing
