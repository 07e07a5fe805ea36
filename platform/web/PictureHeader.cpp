#include "platform/web/PictureHeader.h"

#include <cstring>

namespace platform::web {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Big16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 8 | bytes[at + 1];
}

std::uint32_t Big32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return Big16(bytes, at) << 16 | Big16(bytes, at + 2);
}

// The first chunk of every PNG is IHDR: length, "IHDR", width, height.
std::optional<PictureSize> PngSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  return PictureSize{Big32(bytes, 16), Big32(bytes, 20)};
}

// Walks the markers up to the first start-of-frame; the entropy-coded data after the scan
// header is never reached, since every frame header stands before its scan. Stray bytes
// between segments are skipped as libjpeg skips them, so that no frame header it would find
// goes unseen here.
std::optional<PictureSize> JpegSize(std::span<const std::uint8_t> bytes) {
  std::size_t at = 2;  // after the start-of-image marker
  while (at + 4 <= bytes.size()) {
    const std::uint8_t marker = bytes[at + 1];
    // Not a marker yet: stray bytes, fill bytes (FF FF) and stuffed zeros (FF 00).
    if (bytes[at] != 0xFF || marker == 0xFF || marker == 0x00) {
      at += bytes[at] == 0xFF && marker == 0x00 ? 2 : 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a segment
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image or scan before any frame
    const std::uint32_t length = Big16(bytes, at + 2);
    if (length < 2) return std::nullopt;
    // SOF0..SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC), which share the range.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
      return PictureSize{Big16(bytes, at + 7), Big16(bytes, at + 5)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return PngSize(bytes);
  }
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return JpegSize(bytes);
  return std::nullopt;
}

}  // namespace platform::web
