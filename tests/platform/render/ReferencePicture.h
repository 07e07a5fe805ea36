#pragma once
// Comparing a drawn picture with a committed reference picture of it. Text may be smoothed a
// little differently by another FreeType, so a small difference per channel is allowed
// everywhere and a larger one only on a sliver of the picture's pixels.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "platform/engine/Texture.h"

namespace rendertest {

// The committed pictures, in the source tree.
inline std::string ReferencePicturePath(const std::string& name) {
  return std::string(WAYMARK_SOURCE_DIR) + "/tests/platform/render/reference/" + name;
}

struct PictureDifference {
  std::size_t off = 0;  // pixels differing by more than the tolerance in some channel
  int worst = 0;        // the largest difference in a channel
  int worstX = -1, worstY = -1;
};

// Pictures of one size compared pixel by pixel on red, green and blue.
inline PictureDifference ComparePictures(const platform::Texture& drawn, const platform::Texture& expected,
                                         int tolerance) {
  PictureDifference d;
  const std::size_t size = std::min(drawn.rgba.size(), expected.rgba.size());
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(drawn.rgba[i + c] - expected.rgba[i + c]));
    if (most > tolerance) ++d.off;
    if (most > d.worst) {
      d.worst = most;
      d.worstX = static_cast<int>((i / 4) % static_cast<std::size_t>(drawn.width));
      d.worstY = static_cast<int>((i / 4) / static_cast<std::size_t>(drawn.width));
    }
  }
  return d;
}

// What may differ from a reference picture: the per-channel tolerance, and how many pixels of
// the picture (one in 500) may be further off.
inline constexpr int kReferenceTolerance = 12;
inline std::size_t AllowedOffPixels(const platform::Texture& picture) {
  return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) / 500;
}

}  // namespace rendertest
