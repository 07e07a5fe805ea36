#include "platform/render/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/render/Theme.h"

namespace platform::render {

namespace {

using Direction = FontSet::Direction;

// Bytes of the rest of a paragraph looked at to fill a cut line: more than any line of a box
// holds.
constexpr std::size_t kFillBytes = 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The end of the longest UTF-8 prefix of at most `limit` bytes.
std::size_t CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Code points drawn as one with the one before them: combining marks, joiners and what a
// zero-width joiner glues on, variation selectors, emoji modifiers and tags, Hangul's vowel and
// final jamo.
bool Extends(hb_unicode_funcs_t* unicode, std::uint32_t code) {
  if (code == 0x200C || code == 0x200D) return true;
  if ((code >= 0xFE00 && code <= 0xFE0F) || (code >= 0xE0100 && code <= 0xE01EF)) return true;
  if ((code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F)) return true;
  if ((code >= 0x1160 && code <= 0x11FF) || (code >= 0xD7B0 && code <= 0xD7FF)) return true;
  switch (hb_unicode_general_category(unicode, code)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

// Where `text` may be broken between characters: the end of each character with whatever
// extends it, in order, the text's end last.
void Boundaries(std::string_view text, std::vector<std::size_t>& out) {
  out.clear();
  std::vector<FontSet::Char> chars;
  FontSet::Decode(text, chars);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (std::size_t i = 1; i < chars.size(); ++i) {
    if (Extends(unicode, chars[i].code) || chars[i - 1].code == 0x200D) continue;
    out.push_back(chars[i].at);
  }
  if (!text.empty()) out.push_back(text.size());
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A paragraph, or as much of it as a line can come from: up to its line break, at most
// kMaxLineBytes. `breaks` says whether a line break ends it there; `skip` is how many bytes
// the paragraph and its break take.
struct Stretch {
  std::string_view text;
  bool breaks = false;
  std::size_t skip = 0;
};

Stretch NextStretch(std::string_view rest) {
  std::string_view window = rest.substr(0, CutUtf8(rest, FontSet::kMaxLineBytes));
  Stretch s;
  const std::size_t newline = window.find('\n');
  if (newline == std::string_view::npos) {
    s.text = window;
    s.skip = window.size();
    return s;
  }
  s.breaks = true;
  s.skip = newline + 1;
  s.text = window.substr(0, newline);
  if (!s.text.empty() && s.text.back() == '\r') s.text.remove_suffix(1);
  return s;
}

// How much of `text` starts a line `room` pixels wide: it ends at `end` (spaces where it
// breaks left out) and the next line starts at `next`.
struct Fit {
  std::size_t end = 0, next = 0;
};

// The last of `cuts` (increasing) for which `fits` holds, assuming it holds up to some point
// and not past it; cuts.size() when it holds for none. Gallops from the start, so that the
// work follows the length that fits rather than the length looked at.
template <class Fits>
std::size_t LastFitting(const std::vector<std::size_t>& cuts, Fits fits) {
  std::size_t good = cuts.size();  // none known to fit
  std::size_t step = 8, lo = 0, hi = cuts.size();
  while (lo < hi) {
    const std::size_t probe = std::min(hi - 1, lo + step - 1);
    if (fits(cuts[probe])) {
      good = probe;
      lo = probe + 1;
      step *= 2;
    } else {
      hi = probe;
      step = std::max<std::size_t>(1, (hi - lo) / 2);
    }
  }
  return good;
}

// The longest prefix of `word` (broken between characters) at most `room` wide, and at least
// one character of it. A line never holds more than kFillBytes of one word.
std::size_t LongestPrefix(FontSet& fonts, std::string_view word, int pixelSize, int room, Direction direction) {
  std::vector<std::size_t> cuts;
  Boundaries(word.substr(0, CutUtf8(word, kFillBytes)), cuts);
  if (cuts.empty()) return 0;
  const std::size_t last = LastFitting(
      cuts, [&](std::size_t end) { return fonts.Width(word.substr(0, end), pixelSize, direction) <= room; });
  return last == cuts.size() ? cuts[0] : cuts[last];
}

Fit FitLine(FontSet& fonts, std::string_view text, int pixelSize, int room, Direction direction) {
  Fit fit;
  // A short stretch is measured whole first: most labels fit on one line.
  constexpr std::size_t kMeasuredWhole = 512;
  if (room == INT_MAX || (text.size() <= kMeasuredWhole && fonts.Width(text, pixelSize, direction) <= room)) {
    fit.end = TrimRight(text).size();
    fit.next = text.size();
    return fit;
  }
  // Word by word, adding up the widths of the words and of the spaces after them, then checked
  // as the whole line it makes (shaping across a space can differ a little from the sum).
  std::vector<Fit> ends;  // after each word that fits: the line's end and where the next starts
  int x = 0;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t wordEnd = p;
    while (wordEnd < text.size() && !IsSpace(text[wordEnd])) ++wordEnd;
    std::size_t spaceEnd = wordEnd;
    while (spaceEnd < text.size() && IsSpace(text[spaceEnd])) ++spaceEnd;
    const int word = fonts.Width(text.substr(p, wordEnd - p), pixelSize, direction);
    if (x + word > room) {
      if (!ends.empty() && ends.back().end > 0) break;
      // Nothing shown on the line yet: the word itself is broken.
      const std::size_t cut =
          p + LongestPrefix(fonts, text.substr(p, wordEnd - p), pixelSize, std::max(0, room - x), direction);
      return {cut, cut};
    }
    x += word + fonts.Width(text.substr(wordEnd, spaceEnd - wordEnd), pixelSize, direction);
    ends.push_back({wordEnd, spaceEnd});
    p = spaceEnd;
  }
  while (ends.size() > 1 && fonts.Width(text.substr(0, ends.back().end), pixelSize, direction) > room) ends.pop_back();
  return ends.empty() ? Fit{text.size(), text.size()} : ends.back();
}

}  // namespace

int TextLayout::LineHeight(int pixelSize) {
  return std::max(1, static_cast<int>(std::lround(theme::kLineSpacing * static_cast<float>(std::max(0, pixelSize)))));
}

int TextLayout::width() const {
  int w = 0;
  for (const Line& line : lines_) w = std::max(w, line.width);
  return w;
}

void TextLayout::Lay(FontSet& fonts, std::string_view text, int pixelSize, int width, int maxLines) {
  lines_.clear();
  pictures_.clear();
  cut_ = false;
  pixelSize_ = pixelSize;
  width_ = width;
  maxLines_ = maxLines;
  lineHeight_ = LineHeight(pixelSize);
  const int cap = maxLines > 0 ? std::min(maxLines, kMaxLines) : kMaxLines;
  const int room = width > 0 ? width : INT_MAX;

  std::size_t pos = 0;
  bool paragraphStarts = true;
  bool rightToLeft = false;
  while (pos < text.size()) {
    const Stretch stretch = NextStretch(text.substr(pos));
    if (static_cast<int>(lines_.size()) == cap) {
      cut_ = true;
      break;
    }
    if (paragraphStarts) rightToLeft = FontSet::StartsRightToLeft(stretch.text);
    const Direction direction = rightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
    const Fit fit = FitLine(fonts, stretch.text, pixelSize, room, direction);
    Line line;
    line.text.assign(stretch.text.substr(0, fit.end));
    line.begin = pos;
    line.rightToLeft = rightToLeft;
    line.width = fonts.Width(line.text, pixelSize, direction);
    lines_.push_back(std::move(line));
    if (fit.next >= stretch.text.size()) {
      // The stretch is used up: its paragraph ends at its break, or goes on past the bound.
      pos += stretch.skip;
      paragraphStarts = stretch.breaks;
    } else {
      pos += fit.next;
      paragraphStarts = false;
    }
  }
  if (cut_ && !lines_.empty()) {
    Line& last = lines_.back();
    // Filled from the rest of its paragraph when the line broke inside it, else from itself.
    std::string rest = last.text;
    if (!paragraphStarts) {
      std::string_view more = text.substr(last.begin);
      more = more.substr(0, CutUtf8(more, last.text.size() + kFillBytes));
      more = more.substr(0, more.find('\n'));
      if (!more.empty() && more.back() == '\r') more.remove_suffix(1);
      rest.assign(more);
    }
    Ellipsize(fonts, last, rest, room);
  }
  // What the lines depend on: the text up to where laying out stopped (for a cut text, as far
  // as its last paragraph's direction and the fill of its last line may have looked), and
  // whether more came.
  const std::size_t seen = std::min(text.size(), pos + (cut_ ? FontSet::kMaxLineBytes + 2 : 0));
  seen_.assign(text.substr(0, seen));
  more_ = text.size() > seen;
}

void TextLayout::Ellipsize(FontSet& fonts, Line& line, std::string_view rest, int room) {
  const Direction direction = line.rightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
  std::string candidate;
  const auto widthWith = [&](std::string_view prefix) {
    candidate.assign(TrimRight(prefix));
    candidate.append(kEllipsis);
    return fonts.Width(candidate, pixelSize_, direction);
  };
  std::vector<std::size_t> cuts;
  Boundaries(rest, cuts);
  // The longest prefix that leaves room for the ellipsis; none at all in a box too narrow.
  const std::size_t last = LastFitting(cuts, [&](std::size_t end) { return widthWith(rest.substr(0, end)) <= room; });
  const std::size_t keep = last == cuts.size() ? 0 : cuts[last];
  widthWith(rest.substr(0, keep));
  line.text = candidate;
  line.width = fonts.Width(line.text, pixelSize_, direction);
}

bool TextLayout::Matches(std::string_view text, int pixelSize, int width, int maxLines) const {
  if (pixelSize != pixelSize_ || width != width_ || maxLines != maxLines_ || lineHeight_ == 0) return false;
  if (text.size() < seen_.size() || (text.size() > seen_.size()) != more_) return false;
  return text.compare(0, seen_.size(), seen_) == 0;
}

void TextLayout::Draw(FontSet& fonts, SDL_Surface* target, Rgba color, PixelRect box, Align align, PixelRect clip) {
  if (lines_.empty() || color.a == 0 || !target) return;
  if (pictures_.size() != lines_.size() || color.r != pictureColor_.r || color.g != pictureColor_.g ||
      color.b != pictureColor_.b) {
    pictures_.clear();
    pictures_.resize(lines_.size());
    pictureColor_ = color;
  }
  const bool centred = maxLines_ == 1 || box.height < 2 * lineHeight_;
  const int top = centred ? box.y + (box.height - height()) / 2 : box.y;
  const PixelRect shown = Intersect(clip, {0, 0, target->w, target->h});
  if (shown.width <= 0 || shown.height <= 0) return;
  SDL_Rect oldClip;
  SDL_GetClipRect(target, &oldClip);
  SDL_Rect c{shown.x, shown.y, shown.width, shown.height};
  SDL_SetClipRect(target, &c);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const int lineTop = top + static_cast<int>(i) * lineHeight_;
    if (lineTop >= shown.y + shown.height) break;
    if (lineTop + lineHeight_ <= shown.y) continue;
    const Line& line = lines_[i];
    Picture& picture = pictures_[i];
    if (!picture.drawn) {
      picture.drawn = true;
      const Direction direction = line.rightToLeft ? Direction::RightToLeft : Direction::LeftToRight;
      picture.surface.reset(fonts.RenderLine(line.text, pixelSize_, {color.r, color.g, color.b, 255}, direction,
                                             lineHeight_, picture.top));
    }
    SDL_Surface* s = picture.surface.get();
    if (!s) continue;
    int x = box.x;
    if (align == Align::Centre)
      x = box.x + std::max(0, (box.width - line.width) / 2);
    else if (line.rightToLeft)
      x = box.x + box.width - line.width;
    SDL_SetSurfaceAlphaMod(s, color.a);
    SDL_Rect at{x, lineTop + picture.top, s->w, s->h};
    SDL_BlitSurface(s, nullptr, target, &at);
  }
  SDL_SetClipRect(target, &oldClip);
}

TextLayout& TextCache::For(const void* owner, std::string_view text, int pixelSize, int width, int maxLines) {
  Entry& entry = entries_[owner];
  entry.used = true;
  if (!entry.layout.Matches(text, pixelSize, width, maxLines))
    entry.layout.Lay(fonts_, text, pixelSize, width, maxLines);
  return entry.layout;
}

const TextLayout* TextCache::Find(const void* owner) const {
  auto it = entries_.find(owner);
  return it == entries_.end() ? nullptr : &it->second.layout;
}

void TextCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.used) {
      it = entries_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace platform::render
