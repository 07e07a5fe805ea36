#pragma once
// Decoding PNG and JPEG bytes into textures and encoding textures as PNG (libpng, libjpeg-turbo).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"

namespace platform {

struct DecodeResult {
  std::optional<Texture> texture;  // empty when the bytes are no PNG or JPEG, or broken
  std::string error;               // why decoding failed
};

// Recognises the format by its signature; anything else is an error, never a crash.
DecodeResult DecodeImage(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodePng(const Texture& texture);

}  // namespace platform
