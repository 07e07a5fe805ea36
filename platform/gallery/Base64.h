#pragma once
// Base64 text of binary data: the standard alphabet with "=" padding.
#include <cstdint>
#include <span>
#include <string>

namespace platform::gallery {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace platform::gallery
