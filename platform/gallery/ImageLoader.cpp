/*
 * Turns a picture file into a texture in steps: check the file, read it whole, decode it, then
 * shrink it if it exceeds the bound. A step that fails ends the load through Failure, which pairs
 * one fixed error text with a detail of its own. The async form runs the same function inside a
 * Task.
 */
#include "platform/gallery/ImageLoader.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Downscale.h"

namespace platform::gallery {
namespace {

ImageLoadResult Failure(const std::string& path, std::string detail) {
  ImageLoadResult result;
  result.error = "Couldn't load texture from " + path;
  result.detail = std::move(detail);
  return result;
}

}  // namespace

ImageLoadResult ImageLoader::LoadImageAtPath(const std::string& path, int maxSize) {
  std::error_code error;
  // Only plain files: reading a FIFO or a device would block or never end.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return Failure(path, "no such file");
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Failure(path, error.message());
  // Checked before the buffer below is allocated, so a huge file costs no memory.
  if (size > kMaxFileBytes) return Failure(path, "file too large");

  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A file that shrank since its size was taken gives fewer bytes than asked, which also counts as
  // a failed read.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    return Failure(path, "cannot read the file");
  }
  DecodeResult decoded = DecodeImage(bytes);
  if (!decoded.texture || decoded.texture->empty()) return Failure(path, decoded.error);

  ImageLoadResult result;
  const Size bounded = BoundedSize(decoded.texture->width, decoded.texture->height, maxSize);
  if (bounded == Size{decoded.texture->width, decoded.texture->height}) {
    // Already within the bound, so the pixels are moved rather than copied.
    result.texture = std::move(decoded.texture);
  } else {
    result.texture = Downscale(*decoded.texture, bounded);
  }
  return result;
}

Task<ImageLoadResult> ImageLoader::LoadImageAtPathAsync(std::string path, int maxSize) {
  // The lambda owns its path, so the caller's string need not outlive the load.
  return Task<ImageLoadResult>::Start([path = std::move(path), maxSize] { return LoadImageAtPath(path, maxSize); });
}

std::optional<Texture> ImageLoader::ReadableCopy(const Texture& texture) {
  if (texture.empty() || texture.rgba.size() != static_cast<std::size_t>(texture.width) * texture.height * 4) {
    return std::nullopt;
  }
  return texture;
}

}  // namespace platform::gallery
