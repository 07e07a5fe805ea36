// Picture bytes from the network or the gallery: the size the header declares, then the full
// PNG or JPEG decode. A decoded picture must hold exactly its pixels, and it must have the size
// its header declared, since that size is what the download check turns forged headers away by.
// The row-at-a-time check of an uploaded PNG must agree with the full decode, and what decodes
// must encode and decode again to the same pixels (the server keeps uploads that way).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/engine/ImageCodec.h"
#include "platform/web/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto declared = platform::web::ReadPictureSize(bytes);
  const auto picture = platform::DecodeImage(bytes);
  const bool png = size >= 8 && data[0] == 0x89 && data[1] == 'P';
  if (png && static_cast<bool>(platform::CheckPng(bytes)) != static_cast<bool>(picture)) abort();
  if (!picture) return 0;
  const platform::Texture& texture = *picture;
  if (texture.empty() || texture.rgba.size() != static_cast<size_t>(texture.width) * texture.height * 4) abort();
  if (declared && (declared->width != static_cast<uint32_t>(texture.width) ||
                   declared->height != static_cast<uint32_t>(texture.height))) {
    abort();
  }
  const auto encoded = platform::EncodePng(texture);
  if (!encoded) abort();
  const auto again = platform::DecodeImage(*encoded);
  if (!again || again->rgba != texture.rgba) abort();
  return 0;
}
