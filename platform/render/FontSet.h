#pragma once
// The typefaces the renderer writes with: DejaVu Sans for Latin and most other scripts, Noto
// Sans Arabic for Arabic. A line is split into runs by the Unicode bidirectional algorithm
// (FriBidi) and by typeface, each run is shaped by HarfBuzz through SDL_ttf in its own
// direction and script, and the runs are placed left to right in display order, so Arabic is
// drawn joined and right to left beside Latin text and numbers. Each face is opened once per
// pixel size. When DejaVu Sans cannot be opened the log says so once and every draw becomes a
// no-op, so the rest of the picture (boxes, colours) is still drawn; without the Arabic face
// Arabic falls back to DejaVu's own Arabic glyphs. Breaking a text into lines is TextLayout's
// work; FontSet shapes and draws one line.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/SurfaceDraw.h"

namespace platform::render {

class FontSet {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kArabicPath = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
  // The most of a line that is shaped: a line is at most a row wide, and this bounds the work
  // a text pasted into a field or a label costs per frame.
  static constexpr std::size_t kMaxLineBytes = 4096;

  // The direction a line is laid out in: its own first strong letter's (Auto), or its
  // paragraph's, for the later lines of a wrapped paragraph.
  enum class Direction { Auto, LeftToRight, RightToLeft };

  // One code point of a text and where its bytes start.
  struct Char {
    std::uint32_t code = 0;
    std::size_t at = 0;
  };
  // Decodes UTF-8 (strictly, platform/engine/Utf8.h) into `out`; a byte that starts no valid
  // sequence stands for U+FFFD on its own.
  static void Decode(std::string_view text, std::vector<Char>& out);
  // Whether the first letter of `text` with a direction of its own is written right to left.
  static bool StartsRightToLeft(std::string_view text);

  // One stretch of a line drawn with one face in one direction: bytes [begin, end) of the
  // line, at `x` pixels from its left edge.
  struct Run {
    std::size_t begin = 0, end = 0;
    bool rightToLeft = false;
    int face = 0;  // kLatin or kArabic
    char script[5] = "Zyyy";
    int x = 0, width = 0;
  };
  static constexpr int kLatin = 0;
  static constexpr int kArabic = 1;

  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool ok() const { return !paths_[kLatin].empty(); }
  bool HasArabicFace() const { return !paths_[kArabic].empty(); }
  // The width `text` takes at that size (0 without a font).
  int Width(std::string_view text, int pixelSize, Direction direction = Direction::Auto);
  // Draws one line with its left edge at x, centred vertically in [top, top + height),
  // clipped to `clip`. Answers the drawn width in pixels (0 without a font).
  int Draw(SDL_Surface* target, std::string_view text, int pixelSize, Rgba color, int x, int top, int height,
           PixelRect clip);
  // One line drawn once into a picture of its own in `color` (alpha from the colour's RGB
  // glyph coverage only), for a caller that shows it again every frame. `top` answers where
  // the picture's top row goes relative to a line box of `height` pixels. Null without a font
  // or for an empty line; the caller frees it.
  SDL_Surface* RenderLine(std::string_view text, int pixelSize, Rgba color, Direction direction, int height, int& top);
  // Where a caret standing before byte `index` of `text` is drawn, in pixels from the line's
  // left edge: after the character before it, on that character's side of its run.
  int CaretX(std::string_view text, int pixelSize, std::size_t index);
  // The runs of `text` in display order, left to right (empty without a font). Bytes count in
  // the line as drawn: cut to kMaxLineBytes.
  const std::vector<Run>& Layout(std::string_view text, int pixelSize, Direction direction = Direction::Auto);

 private:
  TTF_Font* Font(int face, int pixelSize);
  // Prepares the font for shaping a run and answers it.
  TTF_Font* ShapeFor(const Run& run, int pixelSize);
  int RunWidth(const Run& run, int pixelSize, std::size_t end);
  // Copies the text into line_ as one cut, terminated line.
  const char* Line(std::string_view text);

  std::array<std::string, 2> paths_;
  bool ttfStarted_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (face, pixel size)
  std::string line_;                                // reused: SDL_ttf wants a terminated string
  std::string piece_;
  std::vector<Run> runs_;
};

}  // namespace platform::render
