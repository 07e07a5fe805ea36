#pragma once
// The size a PNG or JPEG declares in its header, read before anything is decoded: the decoder
// allocates the whole picture from it, so a forged header must be turned away first.
#include <cstdint>
#include <optional>
#include <span>

namespace platform::web {

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Empty when the bytes are no PNG or JPEG, or end before their header names a size.
std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes);

}  // namespace platform::web
