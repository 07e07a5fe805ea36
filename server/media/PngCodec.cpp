#include "server/media/PngCodec.h"

#include <cstdint>
#include <optional>
#include <semaphore>
#include <span>

#include "platform/engine/ImageCodec.h"
#include "platform/web/PictureHeader.h"

namespace server {
namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Text, colour profiles and other side chunks of a photo stay far below this; a compressed one
// that would inflate past it is an error instead of an allocation.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 20;

platform::DecodeLimits PhotoLimits(uint32_t maxSide) {
  platform::DecodeLimits limits;
  limits.maxSide = maxSide;
  limits.maxChunkBytes = kMaxChunkBytes;
  return limits;
}

std::span<const std::uint8_t> Bytes(std::string_view data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

// Decoding is the costly part of a check (CPU, and libpng's inflate state): a burst of
// uploads takes turns instead of all decoding at once.
std::counting_semaphore<PngCodec::kDecodesAtOnce>& DecodeSlots() {
  static std::counting_semaphore<PngCodec::kDecodesAtOnce> slots(PngCodec::kDecodesAtOnce);
  return slots;
}

// The pixels as RGBA, encoded again; empty when the codec refuses the file. The samples are
// kept as stored, as the app's own decoder shows them.
std::string Reencoded(std::string_view data, uint32_t maxSide) {
  const auto texture = platform::DecodeImage(Bytes(data), PhotoLimits(maxSide));
  if (!texture) return {};
  const auto encoded = platform::EncodePng(*texture);
  if (!encoded) return {};
  return {encoded->begin(), encoded->end()};
}

}  // namespace

PngCodec::Check PngCodec::CheckHeader(std::string_view data, uint32_t maxSide) {
  // The signature and the size its first chunk declares: nothing else of the file is touched.
  if (!data.starts_with(kPngSignature)) return Check::kNotPng;
  const std::optional<platform::web::PictureSize> size = platform::web::ReadPictureSize(Bytes(data));
  if (!size || size->width == 0 || size->height == 0) return Check::kNotPng;
  return size->width > maxSide || size->height > maxSide ? Check::kTooLarge : Check::kValid;
}

PngCodec::Check PngCodec::CheckPicture(std::string_view data, uint32_t maxSide) {
  if (const Check header = CheckHeader(data, maxSide); header != Check::kValid) return header;
  if (!DecodeSlots().try_acquire_for(kDecodeWait)) return Check::kBusy;
  const bool valid = static_cast<bool>(platform::CheckPng(Bytes(data), PhotoLimits(maxSide)));
  DecodeSlots().release();
  return valid ? Check::kValid : Check::kNotPng;
}

PngCodec::Check PngCodec::CheckAndReencode(std::string_view data, uint32_t maxSide, std::string& clean) {
  if (const Check header = CheckHeader(data, maxSide); header != Check::kValid) return header;
  if (!DecodeSlots().try_acquire_for(kDecodeWait)) return Check::kBusy;
  bool valid = false;
  try {
    valid = static_cast<bool>(platform::CheckPng(Bytes(data), PhotoLimits(maxSide)));
    if (valid) clean = Reencoded(data, maxSide);
  } catch (...) {
    DecodeSlots().release();
    throw;
  }
  DecodeSlots().release();
  return valid && !clean.empty() ? Check::kValid : Check::kNotPng;
}

}  // namespace server
