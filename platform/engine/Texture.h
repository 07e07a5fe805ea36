#pragma once
// A decoded picture in memory: 8-bit RGBA rows, top row first.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }
};

using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace platform
