#include "platform/render/FontSet.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/engine/Debug.h"
#include "platform/engine/Utf8.h"

namespace platform::render {

namespace {

bool Readable(const std::string& path) { return !path.empty() && std::ifstream(path).good(); }

// Where fontconfig keeps a family when it is not at Debian's usual place.
std::string AskFontconfig(const char* family) {
  // The %{file} format prints the bare path without a newline, so the output can be tested and
  // opened as it is. The family sits inside single quotes in a shell command and must contain none
  // itself.
  const std::string command = std::string("fc-match --format=%{file} '") + family + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

void SayNoFontOnce(const std::string& why) {
  // Shared by the whole process: later font sets stay silent even if they fail for another reason.
  static bool said = false;
  if (said) return;
  said = true;
  Debug::Log("Renderer: no font could be opened (" + why + "); drawing boxes without text");
}

// The end of the longest UTF-8 prefix of at most `limit` bytes.
std::size_t CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[end] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back to the lead byte: a three-byte character at 4 to 6 with limit 6
  // gives 4.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

bool IsArabicScript(hb_script_t script) { return script == HB_SCRIPT_ARABIC; }

// Scripts that take the script of the text around them (spaces, digits, punctuation, marks).
bool Borrows(hb_script_t script) {
  return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
}

}  // namespace

void FontSet::Decode(std::string_view text, std::vector<Char>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = NextUtf8(text, i);
    out.push_back({c.code, i});
    i += c.length;
  }
}

bool FontSet::StartsRightToLeft(std::string_view text) {
  std::vector<Char> chars;
  Decode(text.substr(0, CutUtf8(text, kMaxLineBytes)), chars);
  for (const Char& c : chars) {
    const FriBidiCharType type = fribidi_get_bidi_type(c.code);
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
  }
  return false;
}

FontSet::FontSet() {
  if (TTF_Init() != 0) {
    SayNoFontOnce(std::string("SDL_ttf: ") + TTF_GetError());
    return;
  }
  ttfStarted_ = true;
  std::string path = kDefaultPath;
  if (!Readable(path)) path = AskFontconfig("DejaVu Sans");
  if (!Readable(path)) {
    SayNoFontOnce("DejaVu Sans is neither at " + std::string(kDefaultPath) + " nor known to fontconfig");
    return;
  }
  paths_[kLatin] = path;
  // Opening the face once shows that the file really is a font; the opened size stays in the
  // cache.
  if (!Font(kLatin, 20)) {
    SayNoFontOnce(path + ": " + TTF_GetError());
    paths_[kLatin].clear();
    return;
  }
  std::string arabic = kArabicPath;
  if (!Readable(arabic)) arabic = AskFontconfig("Noto Sans Arabic:style=Regular");
  // fontconfig answers its nearest match for any family; only a face with Arabic letters helps.
  if (Readable(arabic)) {
    paths_[kArabic] = arabic;
    TTF_Font* face = Font(kArabic, 20);
    if (!face || TTF_GlyphIsProvided32(face, 0x0628) == 0) {
      Debug::Log("Renderer: " + arabic + " has no Arabic letters; Arabic is drawn with DejaVu Sans");
      // An empty path is what turns a face off. Font tests the path before the cache, so the face
      // opened above is no longer handed out, though it stays cached until the destructor closes
      // it.
      paths_[kArabic].clear();
    }
  }
}

FontSet::~FontSet() {
  // Fonts have to be closed before TTF_Quit shuts the library down.
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

// Returns a font owned by this set, which callers must not close. A failed open is not cached, so
// the next call tries again.
TTF_Font* FontSet::Font(int face, int pixelSize) {
  const std::string& path = paths_[static_cast<std::size_t>(face)];
  if (path.empty()) return nullptr;
  auto it = fonts_.find({face, pixelSize});
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (font) fonts_.emplace(std::pair{face, pixelSize}, font);
  return font;
}

const char* FontSet::Line(std::string_view text) {
  line_.assign(text.substr(0, CutUtf8(text, kMaxLineBytes)));
  for (char& ch : line_)
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  return line_.c_str();
}

// Direction and script are settings on the font object, and runs of the same face and size share
// that object. They are therefore set again before each measuring or drawing, or a run would be
// shaped with the settings of the one before.
TTF_Font* FontSet::ShapeFor(const Run& run, int pixelSize) {
  TTF_Font* font = Font(run.face, pixelSize);
  if (!font) return nullptr;
  TTF_SetFontDirection(font, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(font, run.script);
  return font;
}

// Measures the run from its start up to the byte offset `end` in the stored line, so the same
// method serves for whole runs and for the part before a caret.
int FontSet::RunWidth(const Run& run, int pixelSize, std::size_t end) {
  TTF_Font* font = ShapeFor(run, pixelSize);
  if (!font || end <= run.begin) return 0;
  piece_.assign(line_, run.begin, end - run.begin);
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, piece_.c_str(), &w, &h) != 0) return 0;
  return w;
}

const std::vector<FontSet::Run>& FontSet::Layout(std::string_view text, int pixelSize, Direction direction) {
  runs_.clear();
  if (!ok() || text.empty()) return runs_;
  Line(text);
  std::vector<Char> chars;
  Decode(line_, chars);
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiChar> codes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) codes[i] = chars[i].code;
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(codes.data(), n, types.data());
  fribidi_get_bracket_types(codes.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;  // the first strong letter decides
  if (direction == Direction::LeftToRight) base = FRIBIDI_PAR_LTR;
  if (direction == Direction::RightToLeft) base = FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel{0});

  // Each character's script (borrowed from its neighbours when it has none of its own) and face.
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) scripts[i] = hb_unicode_script(unicode, chars[i].code);
  // Borrowing stays within a stretch of one level, so digits after Arabic keep DejaVu's.
  hb_script_t last = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i > 0 && levels[i] != levels[i - 1]) last = HB_SCRIPT_COMMON;
    if (Borrows(scripts[i]))
      scripts[i] = last;
    else
      last = scripts[i];
  }
  last = HB_SCRIPT_COMMON;
  for (std::size_t i = chars.size(); i-- > 0;) {  // a stretch that starts with neutrals takes the next script
    if (i + 1 < chars.size() && levels[i] != levels[i + 1]) last = HB_SCRIPT_COMMON;
    if (Borrows(scripts[i]))
      scripts[i] = last;
    else
      last = scripts[i];
  }
  TTF_Font* latin = Font(kLatin, 20);
  TTF_Font* arabic = Font(kArabic, 20);
  std::vector<int> faces(chars.size(), kLatin);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    int face = IsArabicScript(scripts[i]) && arabic ? kArabic : kLatin;
    TTF_Font* preferred = face == kArabic ? arabic : latin;
    TTF_Font* other = face == kArabic ? latin : arabic;
    const FriBidiChar code = chars[i].code;
    // DejaVu has all of ASCII; the Arabic face lacks some of it (brackets), which punctuation
    // next to Arabic would otherwise be drawn with as empty boxes.
    if ((code > 0x7F || face == kArabic) && other && !TTF_GlyphIsProvided32(preferred, code) &&
        TTF_GlyphIsProvided32(other, code))
      face = 1 - face;
    faces[i] = face;
  }

  // Runs in logical order: a new one wherever the level, face or script changes.
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const bool starts =
        i == 0 || levels[i] != levels[i - 1] || faces[i] != faces[i - 1] || scripts[i] != scripts[i - 1];
    if (starts) {
      Run run;
      run.begin = chars[i].at;
      run.rightToLeft = (levels[i] & 1) != 0;
      run.face = faces[i];
      hb_tag_to_string(hb_script_to_iso15924_tag(scripts[i]), run.script);
      run.script[4] = '\0';
      if (run.script[0] == '\0') std::snprintf(run.script, sizeof run.script, "Zyyy");
      runs_.push_back(run);
    }
    runs_.back().end = i + 1 < chars.size() ? chars[i + 1].at : line_.size();
  }
  // Display order: from the highest level down to the lowest odd one, every stretch of runs at
  // that level or above is reversed.
  std::vector<int> runLevels;
  runLevels.reserve(runs_.size());
  int highest = 0, lowestOdd = 1000;
  {
    std::size_t c = 0;
    for (const Run& run : runs_) {
      while (chars[c].at < run.begin) ++c;
      const int level = static_cast<unsigned char>(levels[c]);
      runLevels.push_back(level);
      highest = std::max(highest, level);
      if (level & 1) lowestOdd = std::min(lowestOdd, level);
    }
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    std::size_t i = 0;
    while (i < runs_.size()) {
      if (runLevels[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs_.size() && runLevels[j] >= level) ++j;
      std::reverse(runs_.begin() + static_cast<std::ptrdiff_t>(i), runs_.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(runLevels.begin() + static_cast<std::ptrdiff_t>(i),
                   runLevels.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  int x = 0;
  for (Run& run : runs_) {
    run.x = x;
    run.width = RunWidth(run, pixelSize, run.end);
    x += run.width;
  }
  return runs_;
}

int FontSet::Width(std::string_view text, int pixelSize, Direction direction) {
  const std::vector<Run>& runs = Layout(text, pixelSize, direction);
  return runs.empty() ? 0 : runs.back().x + runs.back().width;
}

int FontSet::CaretX(std::string_view text, int pixelSize, std::size_t index) {
  const std::vector<Run>& runs = Layout(text, pixelSize);
  if (runs.empty()) return 0;
  // The stored line may have been cut shorter than the caller's text.
  index = std::min(index, line_.size());
  // The caret keeps to the character before it, or to the first one at the very start.
  const Run* in = nullptr;
  for (const Run& run : runs)
    if (index == 0 ? run.begin == 0 : (run.begin < index && index <= run.end)) in = &run;
  if (!in) return 0;
  const int before = RunWidth(*in, pixelSize, index);
  // Text in a right-to-left run advances from its right edge: with x = 40, width 60 and 15 pixels
  // before the caret, it stands at 85.
  return in->rightToLeft ? in->x + in->width - before : in->x + before;
}

int FontSet::Draw(SDL_Surface* target, std::string_view text, int pixelSize, Rgba color, int x, int top, int height,
                  PixelRect clip) {
  if (text.empty() || color.a == 0) return 0;
  TTF_Font* main = Font(kLatin, pixelSize);
  if (!main) return 0;
  const std::vector<Run>& runs = Layout(text, pixelSize);
  if (runs.empty()) return 0;
  // Every face sits on one baseline: the main face's, with its line centred in the box.
  const int baseline = top + (height - TTF_FontHeight(main)) / 2 + TTF_FontAscent(main);
  // The surface's own clip is saved here and put back at the end, so the caller finds it
  // unchanged.
  SDL_Rect oldClip;
  SDL_GetClipRect(target, &oldClip);
  SDL_Rect c{clip.x, clip.y, clip.width, clip.height};
  SDL_SetClipRect(target, &c);
  for (const Run& run : runs) {
    TTF_Font* font = ShapeFor(run, pixelSize);
    if (!font) continue;
    piece_.assign(line_, run.begin, run.end - run.begin);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, piece_.c_str(), SDL_Color{color.r, color.g, color.b, 255});
    // A run that can't be rendered leaves a gap, since the places of the others are already fixed.
    if (!drawn) continue;
    SDL_SetSurfaceBlendMode(drawn, SDL_BLENDMODE_BLEND);
    // The text is rendered opaque above, and the colour's transparency is applied to the finished
    // picture as a whole.
    if (color.a != 255) SDL_SetSurfaceAlphaMod(drawn, color.a);
    // Subtracting each face's own ascent lines the letters up: with the baseline at 30, ascents of
    // 19 and 22 put the tops at 11 and 8.
    SDL_Rect at{x + run.x, baseline - TTF_FontAscent(font), drawn->w, drawn->h};
    SDL_BlitSurface(drawn, nullptr, target, &at);
    SDL_FreeSurface(drawn);
  }
  SDL_SetClipRect(target, &oldClip);
  return runs.back().x + runs.back().width;
}

SDL_Surface* FontSet::RenderLine(std::string_view text, int pixelSize, Rgba color, Direction direction, int height,
                                 int& top) {
  top = 0;
  TTF_Font* main = Font(kLatin, pixelSize);
  if (!main || text.empty()) return nullptr;
  const std::vector<Run>& runs = Layout(text, pixelSize, direction);
  if (runs.empty()) return nullptr;
  const int ascent = TTF_FontAscent(main);
  // Each run drawn once, then all of them composed on the main face's baseline.
  struct Piece {
    SDL_Surface* surface;
    int x, y;
  };
  std::vector<Piece> pieces;
  int right = 0, upper = 0, lower = 0;
  for (const Run& run : runs) {
    TTF_Font* font = ShapeFor(run, pixelSize);
    if (!font) continue;
    piece_.assign(line_, run.begin, run.end - run.begin);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, piece_.c_str(), SDL_Color{color.r, color.g, color.b, 255});
    if (!drawn) continue;
    const int y = ascent - TTF_FontAscent(font);
    upper = pieces.empty() ? y : std::min(upper, y);
    lower = pieces.empty() ? y + drawn->h : std::max(lower, y + drawn->h);
    right = std::max(right, run.x + drawn->w);
    pieces.push_back({drawn, run.x, y});
  }
  SDL_Surface* line = nullptr;
  if (!pieces.empty() && right > 0 && lower > upper)
    line = SDL_CreateRGBSurfaceWithFormat(0, right, lower - upper, 32, SDL_PIXELFORMAT_ARGB8888);
  if (line) {
    // Transparent in the text's own colour, so that blending the glyphs onto it keeps their
    // colour at the edges instead of darkening them towards black.
    SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, color.r, color.g, color.b, 0));
    for (const Piece& p : pieces) {
      SDL_SetSurfaceBlendMode(p.surface, SDL_BLENDMODE_BLEND);
      SDL_Rect at{p.x, p.y - upper, p.surface->w, p.surface->h};
      SDL_BlitSurface(p.surface, nullptr, line, &at);
    }
    SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
    top = (height - TTF_FontHeight(main)) / 2 + upper;
  }
  for (const Piece& p : pieces) SDL_FreeSurface(p.surface);
  return line;
}

}  // namespace platform::render
