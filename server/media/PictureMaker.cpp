/*
 * Draws a square picture from a name: a hash of the name picks the hue, the figure and a petal
 * count, while the shade changes only the two colours. Each pixel is tested against the figure,
 * painted ink or background, and the finished RGB rows are encoded as PNG.
 */
#include "server/media/PictureMaker.h"

#include <cmath>

#include "platform/engine/ImageCodec.h"

namespace server {
namespace {

uint32_t Fnv1a(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) {
    // The cast keeps bytes above 127 from sign-extending over the upper bits of the hash.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

struct Rgb {
  double r, g, b;
};

Rgb FromHue(double hue, double saturation, double value) {
  double c = value * saturation;
  // Callers may pass a hue past 360: 350 + 30 = 380 wraps to 20 here.
  double h = std::fmod(hue, 360.0) / 60.0;
  double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  Rgb rgb{0, 0, 0};
  if (h < 1)
    rgb = {c, x, 0};
  else if (h < 2)
    rgb = {x, c, 0};
  else if (h < 3)
    rgb = {0, c, x};
  else if (h < 4)
    rgb = {0, x, c};
  else if (h < 5)
    rgb = {x, 0, c};
  else
    rgb = {c, 0, x};
  // Lifts all channels so the largest equals `value`: 0.97 at saturation 0.18 gives channels from
  // about 0.795 to 0.97.
  double m = value - c;
  return {rgb.r + m, rgb.g + m, rgb.b + m};
}

}  // namespace

std::vector<uint8_t> PictureMaker::Make(std::string_view name, Shade shade, int size) {
  uint32_t hash = Fnv1a(name);
  double hue = static_cast<double>(hash % 360);
  int figure = static_cast<int>((hash >> 9) % 4);
  // From 3 to 7; a whole number, so the flower's edge meets itself where atan2 jumps from pi to
  // -pi.
  int petals = 3 + static_cast<int>((hash >> 13) % 5);
  bool dark = shade == Shade::kDark;
  Rgb background = dark ? FromHue(hue, 0.6, 0.22) : FromHue(hue, 0.18, 0.97);
  Rgb ink = dark ? FromHue(hue + 30, 0.55, 0.95) : FromHue(hue, 0.85, 0.55);

  std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 3);
  double centre = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double dx = (x - centre) / centre;
      double dy = (y - centre) / centre;
      double radius = std::sqrt(dx * dx + dy * dy);
      double angle = std::atan2(dy, dx);
      bool inside = false;
      switch (figure) {
        case 0:
          // The edge swings between 0.30 and 0.80, inside the picture.
          inside = radius < 0.55 + 0.25 * std::cos(petals * angle);
          break;  // flower
        case 1:
          inside = std::fabs(dx) + std::fabs(dy) < 0.7;
          break;  // diamond
        case 2:
          inside = radius > 0.4 && radius < 0.75;
          break;  // ring
        default:
          // Half the height shrinks from 0.78 at the left edge to 0.42 at the right.
          inside = std::fabs(dx) < 0.6 && std::fabs(dy) < 0.6 - 0.3 * dx;
          break;  // wedge
      }
      const Rgb& colour = inside ? ink : background;
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 3;
      pixels[i] = static_cast<uint8_t>(std::lround(colour.r * 255));
      pixels[i + 1] = static_cast<uint8_t>(std::lround(colour.g * 255));
      pixels[i + 2] = static_cast<uint8_t>(std::lround(colour.b * 255));
    }
  }
  platform::PngPixels picture;
  picture.width = size;
  picture.height = size;
  picture.colour = platform::PngColour::kRgb;
  picture.rows = pixels;
  // A failed encoding yields an empty vector.
  return platform::EncodePng(picture).value_or(std::vector<uint8_t>{});
}

}  // namespace server
