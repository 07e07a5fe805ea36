#pragma once
// The one PNG and JPEG codec of the tree (libpng, libjpeg-turbo): pictures decoded into
// textures, checked whole without being held, and PNG written from textures or from rows laid
// out as PNG stores them. The app, the server and the tests read and write PNG through it; only
// the server's map tiles are written by Cairo, which draws them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/engine/Texture.h"

namespace platform {

// What a decode may cost. Pictures come from the network: a forged header must not make us
// allocate gigabytes, nor a compressed side chunk (text, colour profile) inflate without end.
struct DecodeLimits {
  std::uint32_t maxSide = 32768;
  std::uint64_t maxPixels = 64ull * 1024 * 1024;
  std::size_t maxChunkBytes = 8'000'000;  // libpng's own default
};

// Recognises the format by its signature; bytes that are no PNG or JPEG, or a broken or
// oversized picture, give a failure that says why, never a crash. A PNG is read through its
// end chunk, so a cut-off file fails too.
Result<Texture> DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Proves that the bytes are one whole PNG within the limits (signature, CRCs, the inflate
// stream, filters, the end chunk) by decoding every row of every pass into one row buffer:
// memory stays at one row whatever the picture declares.
Result<void> CheckPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// The colour types of PNG; the rows handed to EncodePng hold their samples in that layout.
enum class PngColour { kGrey, kGreyAlpha, kRgb, kRgba, kPalette };

struct PaletteEntry {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;  // written as the transparency chunk when any entry is below 255
};

struct PngPixels {
  int width = 0;
  int height = 0;
  PngColour colour = PngColour::kRgba;
  int bitDepth = 8;  // those PNG allows for the colour type: 1, 2, 4, 8 or 16
  bool interlaced = false;
  // Rows top first, each width * channels * bitDepth bits rounded up to whole bytes, with no
  // padding between rows; 16-bit samples high byte first, sub-byte samples leftmost in the
  // high bits, palette indexes as samples.
  std::span<const std::uint8_t> rows;
  std::span<const PaletteEntry> palette;  // for kPalette only
};

// Bytes a row of `pixels` takes; 0 when its size, colour or depth has no PNG layout.
std::size_t PngRowBytes(const PngPixels& pixels);

// Fails, saying why, when the layout is no PNG layout or `rows` holds fewer or more bytes
// than its rows take. Pictures of 8 bits or fewer are marked as sRGB.
Result<std::vector<std::uint8_t>> EncodePng(const PngPixels& pixels);
// A texture without a complete picture (no pixels, or fewer than its size needs) fails.
Result<std::vector<std::uint8_t>> EncodePng(const Texture& texture);

}  // namespace platform
