#pragma once
// A text broken into the lines a box of a given width shows. Lines break at spaces; a word
// wider than the box breaks between characters, never inside a UTF-8 sequence, before a
// combining mark or around a zero-width joiner. "\n" and "\r\n" start a new line (a single
// break at the very end adds none). Spaces where a line breaks are not drawn. A text that
// needs more lines than it may take ends its last shown line in "…", filled with as much of
// the rest of that paragraph as fits. Each paragraph keeps the direction of its first strong
// letter on all its lines: a right-to-left one (Arabic) is aligned to the box's right edge.
// Lines are TextLayout::LineHeight apart, theme::kLineSpacing (1.3) times the type size.
//
// Laying out shapes text and drawing it rasterises glyphs, both too slow for every frame of
// every label: a TextLayout is laid out once per change of its text or box, draws each line
// into a picture of its own the first time it is shown, and blits those afterwards. TextCache
// keeps one per thing that shows text and lays it out again only when what it shows changed.
#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/FontSet.h"
#include "platform/render/SurfaceDraw.h"

namespace platform::render {

class TextLayout {
 public:
  // The most lines one text is laid out in: past them it is cut, so that a text of megabytes
  // costs what a long page does.
  static constexpr int kMaxLines = 200;
  static constexpr std::string_view kEllipsis = "\u2026";

  // The distance between the baselines of two lines of type of `pixelSize` pixels.
  static int LineHeight(int pixelSize);

  struct Line {
    std::string text;          // as drawn, the "…" of a cut line included
    std::size_t begin = 0;     // where it starts in the text laid out
    bool rightToLeft = false;  // its paragraph runs right to left
    int width = 0;             // pixels
  };
  enum class Align { Start, Centre };  // Start: left, or right for a right-to-left line

  TextLayout() = default;
  TextLayout(TextLayout&&) noexcept = default;
  TextLayout& operator=(TextLayout&&) noexcept = default;
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;
  ~TextLayout() = default;

  // Breaks `text` into lines of at most `width` pixels (none at or below zero: one line per
  // paragraph) in type of `pixelSize` pixels, at most `maxLines` of them (0: as many as it
  // needs, up to kMaxLines).
  void Lay(FontSet& fonts, std::string_view text, int pixelSize, int width, int maxLines = 0);
  // Whether Lay with these values would give the lines laid out now. Reads no more of `text`
  // than the last Lay did, which for a cut text is the part it shows.
  bool Matches(std::string_view text, int pixelSize, int width, int maxLines) const;

  const std::vector<Line>& lines() const { return lines_; }
  bool cut() const { return cut_; }
  int pixelSize() const { return pixelSize_; }
  int lineHeight() const { return lineHeight_; }
  int height() const { return static_cast<int>(lines_.size()) * lineHeight_; }
  // The widest line, in pixels.
  int width() const;

  // Draws the lines in `box`: from its top, or centred in it when the text may take one line
  // only or the box is less than two lines high (a button, a field-high label). Lines outside `clip` are neither drawn
  // nor rendered.
  void Draw(FontSet& fonts, SDL_Surface* target, Rgba color, PixelRect box, Align align, PixelRect clip);

 private:
  struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  struct Picture {
    std::unique_ptr<SDL_Surface, FreeSurface> surface;
    int top = 0;
    bool drawn = false;  // rendered (an empty line renders to no surface)
  };
  // Ends the last line with "…", filled from `rest`, what its paragraph holds from that line on.
  void Ellipsize(FontSet& fonts, Line& line, std::string_view rest, int room);

  std::vector<Line> lines_;
  bool cut_ = false;
  int pixelSize_ = 0, width_ = 0, maxLines_ = 0, lineHeight_ = 0;
  std::string seen_;   // the part of the text the layout depends on
  bool more_ = false;  // the text went on past seen_
  std::vector<Picture> pictures_;
  Rgba pictureColor_{};
};

// The layouts of what is on screen, one per thing that shows a text (a label, a button's
// caption), kept while it is shown.
class TextCache {
 public:
  explicit TextCache(FontSet& fonts) : fonts_(fonts) {}

  // `owner`'s layout of `text`, laid out again only when the text or the values differ from
  // the last time it asked.
  TextLayout& For(const void* owner, std::string_view text, int pixelSize, int width, int maxLines);
  // `owner`'s layout as last asked for, or null.
  const TextLayout* Find(const void* owner) const;
  // Forgets the layouts nobody asked for since the last call; once per frame.
  void Sweep();
  FontSet& fonts() { return fonts_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    TextLayout layout;
    bool used = true;
  };
  FontSet& fonts_;
  std::unordered_map<const void*, Entry> entries_;
};

}  // namespace platform::render
