#pragma once
// The strict check of uploaded PNG files: their header first, then their pixels through the
// platform's codec, a few decodes at a time.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

class PngCodec {
 public:
  enum class Check {
    kValid,
    kNotPng,    // not a PNG, or broken
    kTooLarge,  // wider or higher than allowed
    kBusy,      // every decode slot stayed taken for the whole wait
  };

  // The header alone: the signature and the size it declares, against `maxSide` a side.
  // Costs nothing, so it runs before anything else is done for the request.
  static Check CheckHeader(std::string_view data, uint32_t maxSide);
  // The whole file, decoded a row at a time so that memory stays at one row whatever the
  // data holds. At most kDecodesAtOnce run together; a request waits up to kDecodeWait for
  // one of them.
  static Check CheckPicture(std::string_view data, uint32_t maxSide);
  // CheckPicture, and then the picture decoded whole and encoded afresh into `clean`: what
  // is kept of an upload is its pixels, never the bytes it carried beside them (side
  // chunks, data after its end).
  static Check CheckAndReencode(std::string_view data, uint32_t maxSide, std::string& clean);

  static constexpr int kDecodesAtOnce = 4;
  static constexpr std::chrono::seconds kDecodeWait{10};
};

}  // namespace server
