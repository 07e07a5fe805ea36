#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/FontSet.h"

namespace {

using platform::render::FontSet;
using platform::render::PixelRect;
using platform::render::Rgba;

constexpr int kWidth = 400, kHeight = 60, kPixels = 28, kLeft = 10;

// Which pixels text ink covers on a white surface, row by row.
struct Ink {
  int width = 0, height = 0;
  std::vector<std::uint8_t> dark;
  bool At(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)] != 0; }
  // The first and one past the last column with any ink (0, 0 when blank).
  std::pair<int, int> Columns() const {
    int first = width, last = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y)) first = std::min(first, x), last = std::max(last, x);
    return last < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
  }
  // Whether the columns [from, to) hold the same ink in both.
  bool SameColumns(const Ink& other, int from, int to) const {
    for (int y = 0; y < height; ++y)
      for (int x = from; x < to; ++x)
        if (At(x, y) != other.At(x, y)) return false;
    return true;
  }
  friend bool operator==(const Ink&, const Ink&) = default;
};

class TextShapingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fonts.ok()) << "DejaVu Sans is missing";
    ASSERT_TRUE(fonts.HasArabicFace()) << "Noto Sans Arabic is missing (scripts/setup installs it)";
  }

  // Draws each piece at its x on one white surface and answers the ink.
  Ink Render(const std::vector<std::pair<std::string, int>>& pieces) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    for (const auto& [text, x] : pieces)
      fonts.Draw(s, text, kPixels, Rgba{0, 0, 0, 255}, x, 0, kHeight, PixelRect{0, 0, kWidth, kHeight});
    Ink ink{kWidth, kHeight, std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth * kHeight))};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        Uint32 p = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
        Uint8 r, g, b;
        SDL_GetRGB(p, s->format, &r, &g, &b);
        ink.dark[static_cast<std::size_t>(y * kWidth + x)] = r + g + b < 3 * 128 ? 1 : 0;
      }
    SDL_FreeSurface(s);
    return ink;
  }
  Ink Render(const std::string& text) { return Render({{text, kLeft}}); }

  FontSet fonts;
};

// "سلام" shaped joins its letters: it differs from the same letters kept apart by zero-width
// non-joiners and from the letters drawn one by one.
TEST_F(TextShapingTest, ArabicLettersAreDrawnJoined) {
  const Ink joined = Render("سلام");
  EXPECT_NE(joined.Columns(), (std::pair{0, 0})) << "nothing was drawn";
  const Ink nonJoined = Render("س\u200Cل\u200Cا\u200Cم");
  EXPECT_FALSE(joined == nonJoined) << "the joined word looks like its isolated letters";

  // One by one, right to left from the word's right edge.
  std::vector<std::pair<std::string, int>> apart;
  int right = kLeft + fonts.Width("سلام", kPixels);
  for (const char* letter : {"س", "ل", "ا", "م"}) {
    right -= fonts.Width(letter, kPixels);
    apart.emplace_back(letter, right);
  }
  EXPECT_FALSE(joined == Render(apart)) << "the joined word looks like its letters drawn apart";
}

// In a right-to-left word the glyph at the left is the last letter: the left of "سلام" is its
// meem (alone, as alef before it joins nothing on its left), not the initial seen that starts it.
TEST_F(TextShapingTest, ArabicRunsFromRightToLeft) {
  const Ink word = Render("سلام");
  const Ink meem = Render("م");
  const Ink initialSeen = Render("س\u200D");
  const auto [from, to] = meem.Columns();
  ASSERT_LT(from, to) << "the meem drew nothing";
  EXPECT_TRUE(word.SameColumns(meem, 0, to)) << "the word does not start at the left with its last letter";
  EXPECT_FALSE(word.SameColumns(initialSeen, 0, to)) << "the word starts at the left with its first letter";

  // A caret before the first letter stands at the right edge, after the last one at the left.
  const std::string text = "سلام";
  EXPECT_EQ(fonts.CaretX(text, kPixels, 0), fonts.Width(text, kPixels));
  EXPECT_EQ(fonts.CaretX(text, kPixels, text.size()), 0);
}

// Lines mixing scripts are split into runs per direction and face, placed in display order.
TEST_F(TextShapingTest, MixedLinesAreLaidOutInDisplayOrder) {
  struct Expected {
    std::string text;
    bool rightToLeft;
    int face;
  };
  struct Case {
    std::string line;
    std::vector<Expected> runs;  // left to right
  };
  const int latin = FontSet::kLatin, arabic = FontSet::kArabic;
  const Case cases[] = {
      {"Cairo", {{"Cairo", false, latin}}},
      {"القاهرة", {{"القاهرة", true, arabic}}},
      // A number after Arabic in a left-to-right line stands to the Arabic's left.
      {"Cairo القاهرة 2026", {{"Cairo ", false, latin}, {"2026", false, latin}, {"القاهرة ", true, arabic}}},
      // A line that starts in Arabic runs right to left as a whole: the Latin word is at its left.
      {"مطار Cairo", {{"Cairo", false, latin}, {"مطار ", true, arabic}}},
      {"Giza الجيزة Museum", {{"Giza ", false, latin}, {"الجيزة", true, arabic}, {" Museum", false, latin}}},
      // Brackets amid Arabic come from DejaVu: the Arabic face has none.
      {"القاهرة (مصر)", {{")", true, latin}, {"مصر", true, arabic}, {"(", true, latin}, {"القاهرة ", true, arabic}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<FontSet::Run>& runs = fonts.Layout(c.line, kPixels);
    ASSERT_EQ(runs.size(), c.runs.size());
    int x = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(c.runs[i].text);
      EXPECT_EQ(c.line.substr(runs[i].begin, runs[i].end - runs[i].begin), c.runs[i].text);
      EXPECT_EQ(runs[i].rightToLeft, c.runs[i].rightToLeft);
      EXPECT_EQ(runs[i].face, c.runs[i].face);
      EXPECT_EQ(runs[i].x, x);
      EXPECT_GT(runs[i].width, 0);
      x += runs[i].width;
    }
    EXPECT_EQ(fonts.Width(c.line, kPixels), x);
  }
}

// The mixed line drawn at once is the same picture as its runs drawn one by one where the
// layout puts them: Latin in DejaVu at the left, Arabic in Noto Sans Arabic at the right.
TEST_F(TextShapingTest, AMixedLineIsItsRunsSideBySide) {
  const std::string line = "Cairo القاهرة";
  const Ink whole = Render(line);
  const Ink pieces = Render({{"Cairo ", kLeft}, {"القاهرة", kLeft + fonts.Width("Cairo ", kPixels)}});
  EXPECT_TRUE(whole == pieces);
  const Ink reversed = Render({{"القاهرة", kLeft}, {"Cairo", kLeft + fonts.Width("القاهرة ", kPixels)}});
  EXPECT_FALSE(whole == reversed);
}

// Where the caret stands in a field's text, counted from the left edge.
TEST_F(TextShapingTest, TheCaretFollowsTheCharacterBeforeIt) {
  const std::string latin = "abc", mixed = "ab سل";
  struct Case {
    std::string text;
    std::size_t index;
    int x;
  };
  const Case cases[] = {
      {latin, 0, 0},
      {latin, 1, fonts.Width("a", kPixels)},
      {latin, latin.size(), fonts.Width(latin, kPixels)},
      {"", 0, 0},
      // After the Arabic that ends a left-to-right line: at the Arabic's left edge.
      {mixed, mixed.size(), fonts.Width("ab ", kPixels)},
      // Before the Arabic: after the space, at the Arabic's left edge as well.
      {mixed, 3, fonts.Width("ab ", kPixels)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.index));
    EXPECT_EQ(fonts.CaretX(c.text, kPixels, c.index), c.x);
  }
}

}  // namespace
