#pragma once
// The few shapes the renderer draws on a software surface (32-bit, any channel order):
// filled and rounded boxes, outlines, translucent washes, a check mark and a small triangle.
#include <SDL.h>

#include "platform/engine/Vector.h"
#include "platform/render/UiLayout.h"

namespace platform::render {

struct Rgba {
  Uint8 r = 0, g = 0, b = 0, a = 255;
  static Rgba From(Color c);
};

void FillBox(SDL_Surface* s, PixelRect box, Rgba c);
// Blends `c` over the box by its alpha.
void BlendBox(SDL_Surface* s, PixelRect box, Rgba c);
void FillRoundedBox(SDL_Surface* s, PixelRect box, int radius, Rgba c);
void OutlineBox(SDL_Surface* s, PixelRect box, int thickness, Rgba c);
void FillDisc(SDL_Surface* s, int cx, int cy, int radius, Rgba c);
// A glow: `c` blended at its full alpha in the middle, fading to nothing at `radius`.
void BlendSoftDisc(SDL_Surface* s, int cx, int cy, int radius, Rgba c);
// A tick inside the box.
void DrawCheck(SDL_Surface* s, PixelRect box, Rgba c);
// A small downward triangle centred on (cx, cy).
void DrawDownTriangle(SDL_Surface* s, int cx, int cy, int halfWidth, Rgba c);

}  // namespace platform::render
