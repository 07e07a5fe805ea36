#include "server/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <semaphore>

namespace server {
namespace {

// libpng reports errors by longjmp. Everything the jump could leave half-changed lives on the
// heap behind a pointer fixed before setjmp.
struct RowReader {
  std::string_view data;
  size_t offset = 0;
  std::vector<png_byte> row;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<RowReader*>(png_get_io_ptr(png));
  if (reader->data.size() - reader->offset < length) png_error(png, "truncated");
  std::memcpy(out, reader->data.data() + reader->offset, length);
  reader->offset += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void Ignore(png_structp, png_const_charp) {}

// Text, colour profiles and other side chunks of a photo stay far below this; a compressed one
// that would inflate past it is an error instead of an allocation.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{1} << 20;

// Every row of every pass is decoded into one row buffer and dropped: the file is proven
// whole (CRCs, inflate stream, filters, the end chunk) without holding the picture.
bool DecodesCompletely(std::string_view data, uint32_t maxSide) {
  auto reader = std::make_unique<RowReader>();
  reader->data = data;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &Fail, &Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, reader.get(), &ReadBytes);
  png_set_user_limits(png, maxSide, maxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  reader->row.resize(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, reader->row.data(), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> PngCodec::Encode(int width, int height, int channels,
                                                     const std::vector<uint8_t>& pixels) {
  if (width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) return std::nullopt;
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels)) {
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

PngCodec::Check PngCodec::CheckHeader(std::string_view data, uint32_t maxSide) {
  if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) != 0) return Check::kNotPng;
  // The first chunk is always IHDR (13 bytes: width, height, ...), read here by hand: nothing
  // else of the file is touched.
  if (data.size() < 33 || data.compare(8, 8, std::string_view("\0\0\0\x0dIHDR", 8)) != 0) return Check::kNotPng;
  auto big32 = [&](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
  };
  const uint32_t width = big32(16);
  const uint32_t height = big32(20);
  if (width == 0 || height == 0) return Check::kNotPng;
  return width > maxSide || height > maxSide ? Check::kTooLarge : Check::kValid;
}

namespace {

// Decoding is the costly part of a check (CPU, and libpng's inflate state): a burst of
// uploads takes turns instead of all decoding at once.
std::counting_semaphore<PngCodec::kDecodesAtOnce>& DecodeSlots() {
  static std::counting_semaphore<PngCodec::kDecodesAtOnce> slots(PngCodec::kDecodesAtOnce);
  return slots;
}

// The pixels as RGBA, encoded again; empty when libpng refuses the file.
std::string Reencoded(std::string_view data, uint32_t maxSide) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return {};
  if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  auto encoded = PngCodec::Encode(static_cast<int>(image.width), static_cast<int>(image.height), 4, pixels);
  if (!encoded) return {};
  return {encoded->begin(), encoded->end()};
}

}  // namespace

PngCodec::Check PngCodec::CheckPicture(std::string_view data, uint32_t maxSide) {
  if (const Check header = CheckHeader(data, maxSide); header != Check::kValid) return header;
  if (!DecodeSlots().try_acquire_for(kDecodeWait)) return Check::kBusy;
  const bool valid = DecodesCompletely(data, maxSide);
  DecodeSlots().release();
  return valid ? Check::kValid : Check::kNotPng;
}

PngCodec::Check PngCodec::CheckAndReencode(std::string_view data, uint32_t maxSide, std::string& clean) {
  if (const Check header = CheckHeader(data, maxSide); header != Check::kValid) return header;
  if (!DecodeSlots().try_acquire_for(kDecodeWait)) return Check::kBusy;
  bool valid = false;
  try {
    valid = DecodesCompletely(data, maxSide);
    if (valid) clean = Reencoded(data, maxSide);
  } catch (...) {
    DecodeSlots().release();
    throw;
  }
  DecodeSlots().release();
  return valid && !clean.empty() ? Check::kValid : Check::kNotPng;
}

}  // namespace server
