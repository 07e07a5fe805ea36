// Picture bytes from the network or the gallery: the size the header declares, then the full
// PNG or JPEG decode. A decoded picture must hold exactly its pixels, and it must have the size
// its header declared, since that size is what the download check turns forged headers away by.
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
  if (!picture) return 0;
  const platform::Texture& texture = *picture;
  if (texture.empty() || texture.rgba.size() != static_cast<size_t>(texture.width) * texture.height * 4) abort();
  if (declared && (declared->width != static_cast<uint32_t>(texture.width) ||
                   declared->height != static_cast<uint32_t>(texture.height))) {
    abort();
  }
  return 0;
}
