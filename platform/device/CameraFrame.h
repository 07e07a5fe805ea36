#pragma once
// One picture from a camera: the grey plane that decoders read and the RGBA texture that the
// screen shows. Both are shared and never changed once made, so a frame can be handed to
// background work while the main thread moves on to the next one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/engine/Texture.h"

namespace platform::device {

struct CameraFrame {
  int width = 0;
  int height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> grey;  // width * height bytes, top row first
  TexturePtr picture;                                     // the same picture in colour

  bool empty() const { return width <= 0 || height <= 0 || !grey || !picture; }
};

// The frame of an RGBA picture, its grey plane computed from it (BT.601 luma).
CameraFrame MakeCameraFrame(Texture rgba);

// A PNG or JPEG file as a frame; a missing or unreadable file fails, saying why.
Result<CameraFrame> LoadCameraFrame(const std::string& path);

}  // namespace platform::device
