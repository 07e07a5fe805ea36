#pragma once
// zbar as the scanner benchmark's yardstick, QR codes only. Its header stays in its own file:
// ZXing's Error.h defines macros (FormatError, ...) that break zbar's C++ header.
#include <cstdint>
#include <optional>
#include <string>

namespace scannerbench {

class ZbarReader {
 public:
  ZbarReader();
  ~ZbarReader();
  ZbarReader(const ZbarReader&) = delete;
  ZbarReader& operator=(const ZbarReader&) = delete;

  // The first QR code in a grey picture of `width` * `height` bytes, rows back to back.
  std::optional<std::string> Read(const std::uint8_t* grey, int width, int height);

 private:
  void* scanner_;  // zbar_image_scanner_t, kept out of this header
};

}  // namespace scannerbench
