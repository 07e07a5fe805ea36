/*
 * Draws simple shapes into an SDL surface by two routes. The solid shapes are built from
 * rectangles and one-pixel-high spans passed to SDL_FillRect, which clips them and overwrites what
 * is there, alpha included. The two Blend functions mix with the old pixels instead, so they work
 * out their bounds from the surface's size, lock it where needed and write 32-bit pixels directly.
 */
#include "platform/render/SurfaceDraw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform::render {

namespace {
// Clamped before scaling, so values outside 0 to 1 cannot wrap round in eight bits; 0.5 becomes
// 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Uint32 Map(SDL_Surface* s, Rgba c) { return SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a); }

// x1 is excluded: 3 to 7 fills four pixels, and an empty or reversed span draws nothing.
void Span(SDL_Surface* s, int x0, int x1, int y, Uint32 pixel) {
  if (x1 <= x0) return;
  SDL_Rect r{x0, y, x1 - x0, 1};
  SDL_FillRect(s, &r, pixel);
}
}  // namespace

Rgba Rgba::From(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

void FillBox(SDL_Surface* s, PixelRect box, Rgba c) {
  if (box.width <= 0 || box.height <= 0) return;
  SDL_Rect r{box.x, box.y, box.width, box.height};
  SDL_FillRect(s, &r, Map(s, c));
}

void BlendBox(SDL_Surface* s, PixelRect box, Rgba c) {
  // The two extremes need no mixing: full alpha is a plain fill, and zero alpha changes nothing.
  if (c.a == 255) return FillBox(s, box, c);
  if (c.a == 0 || s->format->BytesPerPixel != 4) return;
  const int x0 = std::max(0, box.x), y0 = std::max(0, box.y);
  const int x1 = std::min(s->w, box.x + box.width), y1 = std::min(s->h, box.y + box.height);
  if (x1 <= x0 || y1 <= y0) return;
  const unsigned a = c.a, keep = 255 - a;
  // True only when a lock was needed and taken, so the unlock at the end always has its match.
  const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
  const SDL_PixelFormat* f = s->format;
  // Weighs the old and new channel by alpha: 100 under 200 at alpha 128 gives (100 * 127 + 200 *
  // 128) / 255 = 150.
  const auto mix = [&](Uint32 p, Uint8 shift, Uint8 value) {
    const unsigned old = (p >> shift) & 0xFFu;
    return static_cast<Uint32>((old * keep + value * a) / 255) << shift;
  };
  for (int y = y0; y < y1; ++y) {
    // The pitch is in bytes and may include padding, so the row is found by bytes before the cast
    // to pixels.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = x0; x < x1; ++x) {
      const Uint32 p = row[x];
      // The alpha bits are all set, so a blended pixel ends up opaque whatever it was before.
      row[x] = mix(p, f->Rshift, c.r) | mix(p, f->Gshift, c.g) | mix(p, f->Bshift, c.b) | f->Amask;
    }
  }
  if (locked) SDL_UnlockSurface(s);
}

void FillRoundedBox(SDL_Surface* s, PixelRect box, int radius, Rgba c) {
  // At most half the shorter side, so opposite corners cannot overlap: a 100 by 30 box asked for
  // 40 gets 15.
  radius = std::clamp(radius, 0, std::min(box.width, box.height) / 2);
  if (radius == 0) return FillBox(s, box, c);
  const Uint32 pixel = Map(s, c);
  SDL_Rect middle{box.x, box.y + radius, box.width, box.height - 2 * radius};
  SDL_FillRect(s, &middle, pixel);
  for (int i = 0; i < radius; ++i) {
    // Measured from the corner circle's centre to the middle of the row. For radius 4 the insets
    // from the edge inwards are 2, 1, 0 and 0, used for top and bottom alike.
    const double dy = radius - i - 0.5;
    const int inset = radius - static_cast<int>(std::lround(std::sqrt(radius * radius - dy * dy)));
    Span(s, box.x + inset, box.x + box.width - inset, box.y + i, pixel);
    Span(s, box.x + inset, box.x + box.width - inset, box.y + box.height - 1 - i, pixel);
  }
}

// The edges lie inside the box. Corners are filled twice, which does not show because FillBox
// overwrites.
void OutlineBox(SDL_Surface* s, PixelRect box, int t, Rgba c) {
  FillBox(s, {box.x, box.y, box.width, t}, c);
  FillBox(s, {box.x, box.y + box.height - t, box.width, t}, c);
  FillBox(s, {box.x, box.y, t, box.height}, c);
  FillBox(s, {box.x + box.width - t, box.y, t, box.height}, c);
}

void FillDisc(SDL_Surface* s, int cx, int cy, int radius, Rgba c) {
  const Uint32 pixel = Map(s, c);
  for (int dy = -radius; dy <= radius; ++dy) {
    // The half width of the circle at this row: radius 2 gives rows of 1, 5, 5, 5 and 1 pixels,
    // the added one below counting the centre column.
    const int half = static_cast<int>(std::lround(std::sqrt(static_cast<double>(radius * radius - dy * dy))));
    Span(s, cx - half, cx + half + 1, cy + dy, pixel);
  }
}

void BlendSoftDisc(SDL_Surface* s, int cx, int cy, int radius, Rgba c) {
  if (radius <= 0 || c.a == 0 || s->format->BytesPerPixel != 4) return;
  const int x0 = std::max(0, cx - radius), y0 = std::max(0, cy - radius);
  const int x1 = std::min(s->w, cx + radius + 1), y1 = std::min(s->h, cy + radius + 1);
  if (x1 <= x0 || y1 <= y0) return;
  const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
  const SDL_PixelFormat* f = s->format;
  const double r2 = static_cast<double>(radius) * radius;
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = x0; x < x1; ++x) {
      const double d2 = static_cast<double>(x - cx) * (x - cx) + static_cast<double>(y - cy) * (y - cy);
      // Skips the corners of the square around the disc and keeps the falloff above zero.
      if (d2 >= r2) continue;
      const double falloff = 1.0 - d2 / r2;  // smooth towards the edge
      // Squaring makes the glow fade gently at the rim: alpha 200 is full at the centre and 112
      // halfway out.
      const auto a = static_cast<unsigned>(c.a * falloff * falloff);
      const unsigned keep = 255 - a;
      const Uint32 p = row[x];
      const auto mix = [&](Uint8 shift, Uint8 value) {
        const unsigned old = (p >> shift) & 0xFFu;
        return static_cast<Uint32>((old * keep + value * a) / 255) << shift;
      };
      row[x] = mix(f->Rshift, c.r) | mix(f->Gshift, c.g) | mix(f->Bshift, c.b) | f->Amask;
    }
  }
  if (locked) SDL_UnlockSurface(s);
}

void DrawCheck(SDL_Surface* s, PixelRect box, Rgba c) {
  // Two strokes: down-right from the left third, then up to the top right.
  const Uint32 pixel = Map(s, c);
  const int w = box.width, h = box.height;
  // At least two pixels, so the mark stays visible in a tiny box.
  const int pen = std::max(2, w / 8);
  const auto dot = [&](double fx, double fy) {
    SDL_Rect r{box.x + static_cast<int>(fx * w) - pen / 2, box.y + static_cast<int>(fy * h) - pen / 2, pen, pen};
    SDL_FillRect(s, &r, pixel);
  };
  constexpr int kSteps = 24;
  // Both strokes advance together and join at (0.4, 0.75). In a 40-pixel square they run from (8,
  // 20) through (16, 30) to (32, 10), in steps much smaller than the pen, so the dots merge into
  // lines.
  for (int i = 0; i <= kSteps; ++i) {
    const double t = static_cast<double>(i) / kSteps;
    dot(0.2 + 0.2 * t, 0.5 + 0.25 * t);
    dot(0.4 + 0.4 * t, 0.75 - 0.5 * t);
  }
}

void DrawDownTriangle(SDL_Surface* s, int cx, int cy, int halfWidth, Rgba c) {
  const Uint32 pixel = Map(s, c);
  const int top = cy - halfWidth / 2;
  // Each row loses a pixel on both sides until one is left: a half width of 4 gives 9, 7, 5, 3 and
  // 1, centred on cy.
  for (int i = 0; i <= halfWidth; ++i) Span(s, cx - halfWidth + i, cx + halfWidth - i + 1, top + i, pixel);
}

}  // namespace platform::render
