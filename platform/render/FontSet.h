#pragma once
// The typefaces the renderer writes with: DejaVu Sans for Latin and most other scripts, Noto
// Sans Arabic for Arabic. A line is split into runs by the Unicode bidirectional algorithm
// (FriBidi) and by typeface, each run is shaped by HarfBuzz through SDL_ttf in its own
// direction and script, and the runs are placed left to right in display order, so Arabic is
// drawn joined and right to left beside Latin text and numbers. Each face is opened once per
// pixel size. When DejaVu Sans cannot be opened the log says so once and every draw becomes a
// no-op, so the rest of the picture (boxes, colours) is still drawn; without the Arabic face
// Arabic falls back to DejaVu's own Arabic glyphs.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstddef>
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
  static constexpr std::size_t kMaxTextBytes = 256;  // longer texts are cut (a row shows less anyway)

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
  int Width(std::string_view text, int pixelSize);
  // Draws one line with its left edge at x, centred vertically in [top, top + height),
  // clipped to `clip`. Answers the drawn width in pixels (0 without a font).
  int Draw(SDL_Surface* target, std::string_view text, int pixelSize, Rgba color, int x, int top, int height,
           PixelRect clip);
  // Where a caret standing before byte `index` of `text` is drawn, in pixels from the line's
  // left edge: after the character before it, on that character's side of its run.
  int CaretX(std::string_view text, int pixelSize, std::size_t index);
  // The runs of `text` in display order, left to right (empty without a font). Bytes count in
  // the line as drawn: cut to kMaxTextBytes.
  const std::vector<Run>& Layout(std::string_view text, int pixelSize);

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
