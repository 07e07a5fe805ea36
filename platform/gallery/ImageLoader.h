#pragma once
// Loading a picked picture file (PNG or JPEG) as a texture no larger than a bound, and the
// readable copy that is then encoded.
#include <cstdint>
#include <string>

#include "platform/engine/Result.h"
#include "platform/engine/Task.h"
#include "platform/engine/Texture.h"

namespace platform::gallery {

class ImageLoader {
 public:
  // Larger files are refused before reading: no photo of a gallery comes near this.
  static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} * 1024 * 1024;

  // Reads and decodes the file at `path`, scaled down so that its larger side is at most
  // `maxSize` pixels with its aspect kept (0 or less: no bound). Anything that is not a
  // readable PNG or JPEG fails with "Couldn't load texture from " + path, then ": " and why
  // (missing, too large, not a picture...).
  static Result<Texture> LoadImageAtPath(const std::string& path, int maxSize);

  // The same load off the main thread; poll the handle from the main loop.
  static Task<Result<Texture>> LoadImageAtPathAsync(std::string path, int maxSize);

  // A copy of the texture's pixels that the app can read and encode; fails when the texture
  // holds no complete picture.
  static Result<Texture> ReadableCopy(const Texture& texture);
};

}  // namespace platform::gallery
