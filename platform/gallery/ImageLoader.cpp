#include "platform/gallery/ImageLoader.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Downscale.h"

namespace platform::gallery {
namespace {

Failure CannotLoad(const std::string& path, const std::string& why) {
  return Failure("Couldn't load texture from " + path + ": " + why);
}

}  // namespace

Result<Texture> ImageLoader::LoadImageAtPath(const std::string& path, int maxSize) {
  std::error_code error;
  // Only plain files: reading a FIFO or a device would block or never end.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return CannotLoad(path, "no such file");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return CannotLoad(path, error.message());
  if (size > kMaxFileBytes) return CannotLoad(path, "file too large");

  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return CannotLoad(path, "cannot read the file");
  }
  Result<Texture> decoded = DecodeImage(bytes);
  if (!decoded || decoded->empty()) return CannotLoad(path, decoded.error());

  const Size bounded = BoundedSize(decoded->width, decoded->height, maxSize);
  if (bounded == Size{decoded->width, decoded->height}) return std::move(*decoded);
  return Downscale(*decoded, bounded);
}

Task<Result<Texture>> ImageLoader::LoadImageAtPathAsync(std::string path, int maxSize) {
  return Task<Result<Texture>>::Start([path = std::move(path), maxSize] { return LoadImageAtPath(path, maxSize); });
}

Result<Texture> ImageLoader::ReadableCopy(const Texture& texture) {
  if (texture.empty() || texture.rgba.size() != static_cast<std::size_t>(texture.width) * texture.height * 4) {
    return Failure("the texture holds no complete picture");
  }
  return texture;
}

}  // namespace platform::gallery
