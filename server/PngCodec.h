#pragma once
// PNG encoding of pixel buffers and a strict check of uploaded PNG files, both with libpng.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace server {

class PngCodec {
 public:
  // `channels` is 1 (grey), 3 (RGB) or 4 (RGBA); rows are tightly packed.
  static std::optional<std::vector<uint8_t>> Encode(int width, int height, int channels,
                                                    const std::vector<uint8_t>& pixels);
  // True when `data` decodes completely as a PNG of at most `maxPixels` pixels.
  static bool IsValidPng(std::string_view data, uint64_t maxPixels);
};

}  // namespace server
