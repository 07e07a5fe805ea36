#include "platform/render/FontSet.h"

#include <cstdio>
#include <fstream>

#include "platform/engine/Debug.h"

namespace platform::render {

namespace {

bool Readable(const std::string& path) { return !path.empty() && std::ifstream(path).good(); }

// Where fontconfig keeps DejaVu Sans when it is not at Debian's usual place.
std::string AskFontconfig() {
  FILE* p = popen("fc-match --format=%{file} 'DejaVu Sans' 2>/dev/null", "r");
  if (!p) return {};
  std::string out;
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

void SayNoFontOnce(const std::string& why) {
  static bool said = false;
  if (said) return;
  said = true;
  Debug::Log("Renderer: no font could be opened (" + why + "); drawing boxes without text");
}

// The end of the longest UTF-8 prefix of at most `limit` bytes.
std::size_t CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

FontSet::FontSet() {
  if (TTF_Init() != 0) {
    SayNoFontOnce(std::string("SDL_ttf: ") + TTF_GetError());
    return;
  }
  ttfStarted_ = true;
  std::string path = kDefaultPath;
  if (!Readable(path)) path = AskFontconfig();
  if (!Readable(path)) {
    SayNoFontOnce("DejaVu Sans is neither at " + std::string(kDefaultPath) + " nor known to fontconfig");
    return;
  }
  path_ = path;
  if (!Font(20)) {
    SayNoFontOnce(path + ": " + TTF_GetError());
    path_.clear();
  }
}

FontSet::~FontSet() {
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

TTF_Font* FontSet::Font(int pixelSize) {
  if (path_.empty()) return nullptr;
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path_.c_str(), pixelSize);
  if (font) fonts_.emplace(pixelSize, font);
  return font;
}

const char* FontSet::Line(std::string_view text) {
  line_.assign(text.substr(0, CutUtf8(text, kMaxTextBytes)));
  for (char& ch : line_)
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
  return line_.c_str();
}

int FontSet::Width(std::string_view text, int pixelSize) {
  TTF_Font* font = text.empty() ? nullptr : Font(pixelSize);
  int w = 0, h = 0;
  if (!font || TTF_SizeUTF8(font, Line(text), &w, &h) != 0) return 0;
  return w;
}

int FontSet::Draw(SDL_Surface* target, std::string_view text, int pixelSize, Rgba color, int x, int top, int height,
                  PixelRect clip) {
  if (text.empty() || color.a == 0) return 0;
  TTF_Font* font = Font(pixelSize);
  if (!font) return 0;
  SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, Line(text), SDL_Color{color.r, color.g, color.b, 255});
  if (!drawn) return 0;
  SDL_SetSurfaceBlendMode(drawn, SDL_BLENDMODE_BLEND);
  if (color.a != 255) SDL_SetSurfaceAlphaMod(drawn, color.a);
  SDL_Rect oldClip;
  SDL_GetClipRect(target, &oldClip);
  SDL_Rect c{clip.x, clip.y, clip.width, clip.height};
  SDL_SetClipRect(target, &c);
  SDL_Rect at{x, top + (height - drawn->h) / 2, drawn->w, drawn->h};
  SDL_BlitSurface(drawn, nullptr, target, &at);
  SDL_SetClipRect(target, &oldClip);
  const int width = drawn->w;
  SDL_FreeSurface(drawn);
  return width;
}

}  // namespace platform::render
