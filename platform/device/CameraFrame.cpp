/*
 * Builds frames from RGBA pictures, deriving the grey plane before the texture is moved into
 * shared ownership, and reports a file that yields an empty frame as a failure.
 */
#include "platform/device/CameraFrame.h"

#include <cstddef>
#include <utility>

#include "platform/gallery/ImageLoader.h"

namespace platform::device {

CameraFrame MakeCameraFrame(Texture rgba) {
  CameraFrame frame;
  // Too short a pixel buffer gives an empty frame instead of a read past its end. The factors are
  // widened first so that the product cannot overflow int.
  if (rgba.empty() ||
      rgba.rgba.size() < static_cast<std::size_t>(rgba.width) * static_cast<std::size_t>(rgba.height) * 4)
    return frame;
  const std::size_t pixels = static_cast<std::size_t>(rgba.width) * static_cast<std::size_t>(rgba.height);
  auto grey = std::make_shared<std::vector<std::uint8_t>>(pixels);
  const std::uint8_t* p = rgba.rgba.data();
  // The weights add up to 256 and 128 rounds to nearest: white gives (255 * 256 + 128) >> 8 = 255,
  // so the result fits a byte.
  for (std::size_t i = 0; i < pixels; ++i, p += 4)
    (*grey)[i] = static_cast<std::uint8_t>((77U * p[0] + 150U * p[1] + 29U * p[2] + 128U) >> 8U);
  frame.width = rgba.width;
  frame.height = rgba.height;
  frame.grey = std::move(grey);
  frame.picture = std::make_shared<const Texture>(std::move(rgba));
  return frame;
}

Result<CameraFrame> LoadCameraFrame(const std::string& path) {
  auto loaded = gallery::ImageLoader::LoadImageAtPath(path, 0);
  if (!loaded) return Failure(loaded.error());
  CameraFrame frame = MakeCameraFrame(std::move(*loaded));
  if (frame.empty()) return Failure("no picture in " + path);
  return frame;
}

}  // namespace platform::device
