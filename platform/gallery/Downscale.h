#pragma once
// Shrinking pictures to a size bound with their aspect kept, by area averaging (a box
// filter), so every source pixel counts and fine detail does not alias.
#include "platform/engine/Texture.h"

namespace platform::gallery {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The size of a `width` x `height` picture whose larger side is at most `maxSize`, with
// its aspect kept (the other side rounded, at least 1). A picture within the bound, or a
// `maxSize` of 0 or less (no bound), keeps its size; nothing is ever enlarged.
Size BoundedSize(int width, int height, int maxSize);

// `source` averaged down to `size` (no larger than the source on either side). Colours
// are averaged weighted by their alpha, so transparent pixels do not darken the edges.
Texture Downscale(const Texture& source, Size size);

}  // namespace platform::gallery
