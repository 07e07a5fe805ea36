// Breaking texts into the lines of a box, with the real faces (DejaVu Sans, Noto Sans Arabic):
// widths are given as the width of a sample text, so the cases hold whatever the metrics.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/FontSet.h"
#include "platform/render/TextLayout.h"

namespace {

using platform::render::FontSet;
using platform::render::PixelRect;
using platform::render::Rgba;
using platform::render::TextCache;
using platform::render::TextLayout;

constexpr int kPixels = 20;

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fonts.ok()) << "DejaVu Sans is missing";
    ASSERT_TRUE(fonts.HasArabicFace()) << "Noto Sans Arabic is missing (scripts/setup installs it)";
  }

  std::vector<std::string> Lines(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const TextLayout::Line& line : layout.lines()) out.push_back(line.text);
    return out;
  }

  // The columns holding ink when `layout` is drawn black on white in a box `width` wide.
  std::pair<int, int> InkColumns(TextLayout& layout, int width) {
    const int height = layout.height() + 4;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    layout.Draw(fonts, s, Rgba{0, 0, 0, 255}, {0, 0, width, height}, TextLayout::Align::Start,
                PixelRect{0, 0, width, height});
    int from = width, to = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Uint8 r, g, b;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &r, &g, &b);
        if (r + g + b < 3 * 128) {
          from = std::min(from, x);
          to = std::max(to, x + 1);
        }
      }
    SDL_FreeSurface(s);
    return {from, to};
  }

  FontSet fonts;
};

TEST_F(TextLayoutTest, BreaksTextsIntoTheLinesOfTheirBox) {
  const struct {
    const char* what;
    std::string text;
    std::string fits;  // the box is as wide as this text
    std::vector<std::string> lines;
    int maxLines;
    bool cut;
  } cases[] = {
      {"an empty text", "", "wide", {}, 0, false},
      {"a text that fits", "alpha beta", "alpha beta", {"alpha beta"}, 0, false},
      {"wrapped at a space", "alpha beta gamma", "alpha beta", {"alpha beta", "gamma"}, 0, false},
      {"every word on its own line", "alpha beta gamma", "gamma", {"alpha", "beta", "gamma"}, 0, false},
      {"a word wider than the box", "x abcdefghij", "abcde", {"x", "abcde", "fghij"}, 0, false},
      {"a line break", "one\ntwo", "one two three", {"one", "two"}, 0, false},
      {"a Windows line break", "one\r\ntwo", "one two three", {"one", "two"}, 0, false},
      {"a blank line kept", "one\n\ntwo", "one two three", {"one", "", "two"}, 0, false},
      {"no line after a final break", "one\n", "one two three", {"one"}, 0, false},
      {"trailing spaces hang", "alpha    ", "alpha", {"alpha"}, 0, false},
      {"spaces where it breaks are dropped", "alpha    beta", "alpha", {"alpha", "beta"}, 0, false},
      {"leading spaces of a paragraph kept", "  alpha", "  alpha", {"  alpha"}, 0, false},
      {"one line cut with an ellipsis", "alpha beta gamma", "alpha be\u2026", {"alpha be\u2026"}, 1, true},
      {"the last of two lines filled and cut", "a b efghijklmnop", "efghi\u2026", {"a b", "efghi\u2026"}, 2, true},
      {"cut at a line break", "first\nsecond\nthird", "first second third", {"first", "second\u2026"}, 2, true},
      {"a one-line text that fits is not cut", "alpha", "alpha", {"alpha"}, 1, false},
      {"a codes list, one code a line",
       "Found: QR_CODE / A1\nFound: QR_CODE / B2\n",
       "Found: QR_CODE / B2 and more",
       {"Found: QR_CODE / A1", "Found: QR_CODE / B2"},
       3,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextLayout layout;
    layout.Lay(fonts, c.text, kPixels, fonts.Width(c.fits, kPixels), c.maxLines);
    EXPECT_EQ(Lines(layout), c.lines);
    EXPECT_EQ(layout.cut(), c.cut);
    EXPECT_EQ(layout.height(), static_cast<int>(c.lines.size()) * layout.lineHeight());
  }
}

TEST_F(TextLayoutTest, LinesAreOnePointThreeTimesTheTypeApart) {
  for (const auto& [size, height] : std::vector<std::pair<int, int>>{{10, 13}, {17, 22}, {20, 26}, {28, 36}})
    EXPECT_EQ(TextLayout::LineHeight(size), height) << size;
}

// Broken between characters, a word keeps every UTF-8 sequence and every mark with its letter
// (the width of the box is chosen to end inside a letter and its mark).
TEST_F(TextLayoutTest, AWordBrokenBetweenCharactersKeepsThemWhole) {
  const struct {
    const char* what;
    std::string word;
    std::string fits;
    std::string mark;  // what no line may start with
  } cases[] = {
      {"two-byte letters", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9", ""},
      {"combining accents", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e", "\u0301"},
      {"a vowel sign with a width of its own", "\u0915\u093f\u0915\u093f\u0915\u093f\u0915\u093f", "\u0915\u093f\u0915",
       "\u093f"},
      {"Arabic", "\u0627\u0644\u0642\u0627\u0647\u0631\u0629\u0627\u0644\u0642\u0627\u0647\u0631\u0629",
       "\u0627\u0644\u0642", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextLayout layout;
    const int width = fonts.Width(c.fits, kPixels);
    layout.Lay(fonts, c.word, kPixels, width, 0);
    ASSERT_GT(layout.lines().size(), 1u);
    std::string joined;
    for (const TextLayout::Line& line : layout.lines()) {
      ASSERT_FALSE(line.text.empty());
      EXPECT_NE(static_cast<unsigned char>(line.text[0]) & 0xC0, 0x80) << "a line starts inside a UTF-8 sequence";
      if (!c.mark.empty()) {
        EXPECT_NE(line.text.rfind(c.mark, 0), 0u) << "a line starts with a mark";
      }
      EXPECT_LE(line.width, width);
      joined += line.text;
    }
    EXPECT_EQ(joined, c.word);
  }
}

// An Arabic paragraph is aligned to the right of its box on all its lines, its later lines too;
// a Latin one to the left.
TEST_F(TextLayoutTest, RightToLeftParagraphsKeepToTheRightOfTheirBox) {
  constexpr int kBox = 400;
  const std::string arabic = "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  TextLayout rtl;
  rtl.Lay(fonts, arabic + " Cairo", kPixels, fonts.Width(arabic, kPixels) + 2, 0);
  ASSERT_EQ(rtl.lines().size(), 2u);
  EXPECT_TRUE(rtl.lines()[0].rightToLeft);
  EXPECT_TRUE(rtl.lines()[1].rightToLeft) << "the Latin word ending an Arabic paragraph keeps its direction";
  const auto [rtlFrom, rtlTo] = InkColumns(rtl, kBox);
  EXPECT_GE(rtlTo, kBox - 4);
  EXPECT_GT(rtlFrom, kBox / 3);

  TextLayout ltr;
  ltr.Lay(fonts, "Cairo " + arabic, kPixels, kBox, 0);
  ASSERT_EQ(ltr.lines().size(), 1u);
  EXPECT_FALSE(ltr.lines()[0].rightToLeft);
  const auto [ltrFrom, ltrTo] = InkColumns(ltr, kBox);
  EXPECT_LE(ltrFrom, 4);
  EXPECT_LT(ltrTo, kBox - 40);
}

// A text of megabytes is laid out in at most kMaxLines lines, the last cut; one of them that
// differs only past what is shown matches the layout made, and a change inside it does not.
TEST_F(TextLayoutTest, AHugeTextCostsAtMostItsShownLines) {
  std::string words;
  while (words.size() < (1u << 20)) words += "lorem ipsum dolor sit amet ";
  const std::string noSpaces(1u << 20, 'x');
  for (const std::string* text : std::vector<const std::string*>{&words, &noSpaces}) {
    TextLayout layout;
    layout.Lay(fonts, *text, kPixels, 300, 0);
    EXPECT_EQ(static_cast<int>(layout.lines().size()), TextLayout::kMaxLines);
    EXPECT_TRUE(layout.cut());
    const std::string& last = layout.lines().back().text;
    EXPECT_EQ(last.substr(last.size() - 3), "\u2026");
    std::string changedAtEnd = *text;
    changedAtEnd.back() = 'y';
    EXPECT_TRUE(layout.Matches(changedAtEnd, kPixels, 300, 0));
    std::string changedAtStart = *text;
    changedAtStart[0] = 'Q';
    EXPECT_FALSE(layout.Matches(changedAtStart, kPixels, 300, 0));
    EXPECT_FALSE(layout.Matches(*text, kPixels, 301, 0));
  }
}

// A layout is made again only when its text or box changed, and is forgotten once nothing
// asks for it.
TEST_F(TextLayoutTest, TheCacheLaysOutOncePerChange) {
  TextCache cache(fonts);
  int label = 0, other = 0;
  TextLayout& first = cache.For(&label, "alpha beta gamma", kPixels, fonts.Width("alpha beta", kPixels), 0);
  ASSERT_EQ(first.lines().size(), 2u);
  TextLayout& again = cache.For(&label, "alpha beta gamma", kPixels, fonts.Width("alpha beta", kPixels), 0);
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.lines().size(), 2u);
  EXPECT_EQ(cache.For(&label, "alpha", kPixels, fonts.Width("alpha beta", kPixels), 0).lines().size(), 1u);
  cache.For(&other, "other", kPixels, 100, 1);
  EXPECT_EQ(cache.size(), 2u);
  cache.Sweep();
  cache.For(&label, "alpha", kPixels, fonts.Width("alpha beta", kPixels), 0);
  cache.Sweep();
  EXPECT_EQ(cache.size(), 1u) << "a layout nobody asked for is kept";
}

}  // namespace
