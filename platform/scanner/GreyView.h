#pragma once
// A grey picture that someone else owns: one byte a pixel, rows `rowStride` bytes apart.
// Camera frames reach the decoder this way, without a copy; cropping is a narrower view.
#include <cstdint>

namespace platform::scanner {

struct GreyView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int rowStride = 0;  // 0: rows are `width` bytes apart

  int Stride() const { return rowStride > 0 ? rowStride : width; }
  bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
  GreyView Cropped(int left, int top, int w, int h) const {
    return {data + static_cast<long>(top) * Stride() + left, w, h, Stride()};
  }
};

}  // namespace platform::scanner
