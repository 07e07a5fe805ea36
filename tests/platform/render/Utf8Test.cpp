#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Utf8.h"
#include "platform/map/GazetteerText.h"
#include "platform/render/FontSet.h"

namespace platform {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u32string codes;  // what the text reads as, U+FFFD for each broken byte
};

const std::vector<Utf8Case>& Cases() {
  static const std::vector<Utf8Case> cases = {
      {"Ascii", "a~", U"a~"},
      {"TwoBytes", "\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
      {"ThreeBytes", "\xE0\xA0\x80\xEF\xBF\xBF", U"\u0800\uFFFF"},
      {"FourBytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
      {"Arabic", "\xD8\xB9", U"\u0639"},
      {"OverlongTwo", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"OverlongTwoC1", "\xC1\xBF", U"\uFFFD\uFFFD"},
      {"OverlongThree", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"OverlongFour", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"SurrogateLow", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"SurrogateHigh", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD"},
      {"JustBelowSurrogates", "\xED\x9F\xBF", U"\uD7FF"},
      {"AboveMax", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"LeadF5", "\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // Lead bytes that RFC 3629 took out: once five- and six-byte forms, now never valid.
      {"LeadF8", "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"LeadFC", "\xFC\x84\x80\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"LeadFFThenAscii",
       "\xFF"
       "ab",
       U"\uFFFDab"},
      {"LoneContinuation",
       "a\x80"
       "b",
       U"a\uFFFDb"},
      {"CutShortAtTheEnd", "a\xE2\x82", U"a\uFFFD\uFFFD"},
      {"CutShortByAscii",
       "\xE2\x82"
       "a",
       U"\uFFFD\uFFFDa"},
      {"Empty", "", U""},
  };
  return cases;
}

std::u32string Read(std::string_view text) {
  std::u32string codes;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = NextUtf8(text, i);
    codes.push_back(c.code);
    i += c.length > 0 ? c.length : 1;  // a reader that took no byte would never end
  }
  return codes;
}

TEST(Utf8Test, ReadsOnlyTheShortestFormsOfScalarValues) {
  for (const Utf8Case& c : Cases()) {
    EXPECT_EQ(Read(c.bytes), c.codes) << c.name;
    EXPECT_EQ(IsValidUtf8(c.bytes), c.codes.find(U'\uFFFD') == std::u32string::npos) << c.name;
  }
}

// The text drawing and the place search read with the same rules: the same characters,
// starting at the same bytes.
TEST(Utf8Test, FontsAndThePlaceSearchReadTheSameCharacters) {
  for (const Utf8Case& c : Cases()) {
    std::vector<render::FontSet::Char> chars;
    render::FontSet::Decode(c.bytes, chars);
    std::u32string codes;
    std::size_t at = 0;
    for (const render::FontSet::Char& ch : chars) {
      codes.push_back(ch.code);
      EXPECT_EQ(ch.at, at) << c.name;
      at += NextUtf8(c.bytes, ch.at).length;
    }
    EXPECT_EQ(codes, c.codes) << c.name;
    EXPECT_EQ(map::Letters(c.bytes), static_cast<int>(c.codes.size())) << c.name;
  }
}

TEST(Utf8Test, WritesWhatItReads) {
  const std::u32string codes = U"a\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF";
  std::string bytes;
  for (const char32_t code : codes) AppendUtf8(bytes, code);
  EXPECT_EQ(Read(bytes), codes);
  // What is no scalar value is written as the replacement character, never as bytes no
  // reader accepts.
  for (const char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    AppendUtf8(out, bad);
    EXPECT_EQ(out, "\xEF\xBF\xBD");
  }
}

}  // namespace
}  // namespace platform
