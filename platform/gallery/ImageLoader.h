#pragma once
// Loading a picked picture file (PNG or JPEG) as a texture no larger than a bound, and the
// readable copy that is then encoded.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Texture.h"
#include "platform/gallery/ImageLoadResult.h"
#include "platform/engine/Task.h"

namespace platform::gallery {

class ImageLoader {
 public:
  // Larger files are refused before reading: no photo of a gallery comes near this.
  static constexpr std::uintmax_t kMaxFileBytes = 64u * 1024 * 1024;

  // Reads and decodes the file at `path`, scaled down so that its larger side is at most
  // `maxSize` pixels with its aspect kept (0 or less: no bound). Anything that is not a
  // readable PNG or JPEG gives the error "Couldn't load texture from " + path.
  static ImageLoadResult LoadImageAtPath(const std::string& path, int maxSize);

  // The same load off the main thread; poll the handle from the main loop.
  static Task<ImageLoadResult> LoadImageAtPathAsync(std::string path, int maxSize);

  // A copy of the texture's pixels that the app can read and encode; nullopt when the
  // texture holds no complete picture.
  static std::optional<Texture> ReadableCopy(const Texture& texture);
};

}  // namespace platform::gallery
