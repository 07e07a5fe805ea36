#pragma once
// A QR code of any text as a PNG file, the way a printed code looks to a camera: black
// modules on white with a quiet zone, written by ZXing-cpp's encoder.
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/ImageCodec.h"

namespace testsupport {

inline std::filesystem::path WriteQrPng(const std::filesystem::path& file, const std::string& text, int side = 480) {
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(4);
  const ZXing::BitMatrix matrix = writer.encode(text, side, side);
  platform::Texture picture;
  picture.width = matrix.width();
  picture.height = matrix.height();
  picture.rgba.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t v = matrix.get(x, y) ? 0 : 255;
      picture.rgba.insert(picture.rgba.end(), {v, v, v, 255});
    }
  auto png = platform::EncodePng(picture);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return file;
}

}  // namespace testsupport
