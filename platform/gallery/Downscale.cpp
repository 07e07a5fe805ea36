/*
 * Shrinks a picture by averaging the source area under each output pixel. BoundedSize picks the
 * target size and Downscale fills it, using BoxTaps once per axis, so a pixel's weight is its row
 * weight times its column weight.
 */
#include "platform/gallery/Downscale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::gallery {
namespace {

struct Tap {
  int index;
  float weight;
};

// For each of `target` output cells, the source cells it covers and by how much; the
// weights of one output cell add up to 1.
std::vector<std::vector<Tap>> BoxTaps(int source, int target) {
  // For source 5 and target 2 the scale is 2.5: cell 0 takes pixels 0 and 1 at 0.4 each and half
  // of pixel 2 at 0.2, and cell 1 takes the other half of pixel 2 and all of 3 and 4.
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    const double start = i * scale;
    // Rounding could carry the last cell's end past the source edge.
    const double end = std::min<double>(source, (i + 1) * scale);
    for (int s = static_cast<int>(std::floor(start)); s < end && s < source; ++s) {
      const double overlap = std::min<double>(end, s + 1) - std::max<double>(start, s);
      // Drops slivers that come only from rounding at a cell border.
      if (overlap > 1e-9) taps[static_cast<std::size_t>(i)].push_back({s, static_cast<float>(overlap / scale)});
    }
  }
  return taps;
}

// Float sums can land slightly outside the byte range, and a bare cast would wrap.
std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

Size BoundedSize(int width, int height, int maxSize) {
  const int larger = std::max(width, height);
  if (maxSize <= 0 || larger <= maxSize || width <= 0 || height <= 0) return {width, height};
  const double scale = static_cast<double>(maxSize) / larger;
  auto side = [&](int length) {
    // The larger side is set exactly, not through rounding. With a bound of 1000, 4000 x 3000
    // becomes 1000 x 750, and 3000 x 1 stays 1 high although 0.33 rounds to 0.
    return length == larger ? maxSize : std::max(1, static_cast<int>(std::lround(length * scale)));
  };
  return {side(width), side(height)};
}

Texture Downscale(const Texture& source, Size size) {
  if (source.empty() || size.width <= 0 || size.height <= 0) return {};
  // Each side is capped on its own, so an oversized request never enlarges.
  size.width = std::min(size.width, source.width);
  size.height = std::min(size.height, source.height);
  if (size.width == source.width && size.height == source.height) return source;

  Texture out;
  out.width = size.width;
  out.height = size.height;
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  const auto columns = BoxTaps(source.width, out.width);
  const auto rows = BoxTaps(source.height, out.height);

  // One output row at a time: the covered source rows are summed into `sum` (colours
  // premultiplied by alpha), then the covered columns of that sum give each pixel. Memory
  // stays at one row of the source, whatever its height.
  std::vector<float> sum(static_cast<std::size_t>(source.width) * 4);
  for (int y = 0; y < out.height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const Tap& row : rows[static_cast<std::size_t>(y)]) {
      const std::uint8_t* pixel = source.rgba.data() + static_cast<std::size_t>(row.index) * source.width * 4;
      float* total = sum.data();
      for (int x = 0; x < source.width; ++x, pixel += 4, total += 4) {
        // Alpha carries the row weight into the colour sums, so dividing by the summed alpha later
        // cancels both.
        const float alpha = pixel[3] * row.weight;
        total[0] += pixel[0] * alpha;
        total[1] += pixel[1] * alpha;
        total[2] += pixel[2] * alpha;
        total[3] += alpha;
      }
    }
    std::uint8_t* target = out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4;
    for (int x = 0; x < out.width; ++x, target += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (const Tap& column : columns[static_cast<std::size_t>(x)]) {
        const float* total = sum.data() + static_cast<std::size_t>(column.index) * 4;
        r += total[0] * column.weight;
        g += total[1] * column.weight;
        b += total[2] * column.weight;
        a += total[3] * column.weight;
      }
      // Half opaque red and half transparent gives a = 127.5 and r / a = 255: the red stays full
      // and only the alpha drops, to 128. With no alpha at all there is nothing to divide by, so
      // the colour is set to black.
      if (a > 0) {
        target[0] = ToByte(r / a);
        target[1] = ToByte(g / a);
        target[2] = ToByte(b / a);
      } else {
        target[0] = target[1] = target[2] = 0;
      }
      target[3] = ToByte(a);
    }
  }
  return out;
}

}  // namespace platform::gallery
