#pragma once
// The one typeface the renderer writes with (DejaVu Sans), opened once per pixel size. When
// no font can be opened it says so in the log once and every draw becomes a no-op, so the
// rest of the picture (boxes, colours) is still drawn.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/render/SurfaceDraw.h"

namespace platform::render {

class FontSet {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr std::size_t kMaxTextBytes = 256;  // longer texts are cut (a row shows less anyway)

  FontSet();
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  bool ok() const { return !path_.empty(); }
  // Draws one line with its left edge at x, centred vertically in [top, top + height),
  // clipped to `clip`. Answers the drawn width in pixels (0 without a font).
  // The width `text` takes at that size (0 without a font).
  int Width(std::string_view text, int pixelSize);
  int Draw(SDL_Surface* target, std::string_view text, int pixelSize, Rgba color, int x, int top, int height,
           PixelRect clip);

 private:
  TTF_Font* Font(int pixelSize);
  // Copies the text into line_ as one cut, terminated line.
  const char* Line(std::string_view text);

  std::string path_;
  bool ttfStarted_ = false;
  std::map<int, TTF_Font*> fonts_;
  std::string line_;  // reused: SDL_ttf wants a terminated string
};

}  // namespace platform::render
