#pragma once
// Decoding PNG and JPEG bytes into textures and encoding textures as PNG (libpng, libjpeg-turbo).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/engine/Texture.h"

namespace platform {

// Recognises the format by its signature; bytes that are no PNG or JPEG, or a broken or
// oversized picture, give a failure that says why, never a crash.
Result<Texture> DecodeImage(std::span<const std::uint8_t> bytes);
// A texture without a complete picture (no pixels, or fewer than its size needs) fails.
Result<std::vector<std::uint8_t>> EncodePng(const Texture& texture);

}  // namespace platform
