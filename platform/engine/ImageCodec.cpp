/*
 * Turns PNG and JPEG bytes into 8-bit RGBA textures, and textures back into PNG bytes. DecodeImage
 * picks a decoder by the leading bytes; the decoder checks the header's dimensions before it sizes
 * the pixel buffer, then converts the rows into the texture. On a fatal error both libraries call
 * a callback that stores the text in a heap-held reader and jumps back into the decoder, which
 * frees the library's state and returns a Failure. EncodePng uses libpng's simplified interface,
 * which reports by return value and needs no jump.
 */
#include "platform/engine/ImageCodec.h"

// clang-format off
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

namespace platform {
namespace {

// Pictures come from the network: a forged header must not make us allocate gigabytes.
constexpr std::uint32_t kMaxSide = 32768;
// 67,108,864 pixels, or 256 MiB at four bytes each: 8192 x 8192 just fits, while 32768 x 32768
// passes the side limit and fails here.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The 64-bit parameters keep the product from wrapping, and a zero side is refused.
bool SizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// ---- PNG ----------------------------------------------------------------------------------
// libpng reports errors by longjmp. Everything the jump could leave half-changed lives on the
// heap behind a pointer fixed before setjmp, and the callbacks between hold no C++ objects.

struct PngReader {
  // A view, not a copy: the caller's bytes must stay alive until decoding ends.
  std::span<const std::uint8_t> bytes;
  // Never passes bytes.size(), because PngRead advances it only after its length check.
  std::size_t offset = 0;
  std::jmp_buf jump;
  // A fixed array, so storing a message allocates nothing just before the jump; longer texts are
  // cut to 199 characters.
  char error[200] = {};
  Texture texture;
  std::vector<png_bytep> rows;
};

// libpng requires that an error handler does not return; the jump lands at the setjmp in
// DecodePng.
void PngError(png_structp png, png_const_charp message) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->error, sizeof reader->error, "%s", message);
  std::longjmp(reader->jump, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // Comparing the remaining length avoids the sum offset + length, which could overflow.
  if (reader->bytes.size() - reader->offset < length) {
    png_error(png, "PNG data is truncated");
  }
  std::memcpy(out, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
}

Result<Texture> DecodePng(std::span<const std::uint8_t> bytes) {
  auto reader = std::make_unique<PngReader>();
  reader->bytes = bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader.get(), &PngError, &PngWarning);
  if (png == nullptr) return Failure("PNG decoder could not start");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Failure("PNG decoder could not start");
  }
  // Yields 0 when first passed and 1 when PngError jumps here. It must precede the reading calls,
  // which may raise errors, and png and info must not be reassigned between here and the final
  // destroy, or their values after a jump would be indeterminate.
  if (setjmp(reader->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Failure(std::string("PNG: ") + reader->error);
  }
  png_set_read_fn(png, reader.get(), &PngRead);
  // Makes libpng refuse overlong sides while it reads the header; the pixel total is checked
  // separately below.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // png_error does not return, so this takes the same cleanup path as libpng's own errors.
  if (!SizeAllowed(width, height)) png_error(png, "picture too large");
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);

  // Everything becomes 8-bit RGBA, sample values as stored (no gamma conversion).
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Expansion also rescales: a 1-bit sample of 1 becomes 255, not 1.
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Scales with rounding instead of dropping the low byte: 0x00FF becomes 1, not 0.
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no-op where alpha already exists
  // Lets png_read_image merge the passes of an interlaced file; it has to be set before the update
  // below.
  png_set_interlace_handling(png);
  // Applies the requested conversions to info, so that the row size read next describes the
  // output.
  png_read_update_info(png, info);
  // Rows are laid out width * 4 bytes apart, so a 100-pixel row must be exactly 400 bytes; a
  // longer one would run into the next row or past the buffer.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
    png_error(png, "unexpected pixel layout");
  }

  Texture& texture = reader->texture;
  texture.width = static_cast<int>(width);
  texture.height = static_cast<int>(height);
  texture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  reader->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    // These pointers hold only while rgba is not resized again.
    reader->rows[y] = texture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  png_read_image(png, reader->rows.data());
  // Reads on to the end chunk, so a file cut off after its pixel data still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // The texture is a member, not a local, so without the move its pixels would be copied.
  return std::move(reader->texture);
}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegReader {
  jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  // format_message writes up to JMSG_LENGTH_MAX characters, hence the size.
  char error[JMSG_LENGTH_MAX] = {};
  Texture texture;
  std::vector<std::uint8_t> cmykRow;
};

void JpegErrorExit(j_common_ptr info) {
  auto* reader = reinterpret_cast<JpegReader*>(info->err);
  (*info->err->format_message)(info, reader->error);
  std::longjmp(reader->jump, 1);
}

// libjpeg only warns when the data ends early and fills the rest with grey; a cut-off
// download is an error to us. Other warnings are tolerated, as every viewer does.
void JpegEmitMessage(j_common_ptr info, int level) {
  // Warnings arrive with level -1, trace messages with 0 or more. msg_code is still set, so
  // error_exit formats this warning's own text.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    info->err->error_exit(info);
  }
}

void JpegOutputMessage(j_common_ptr) {}

Result<Texture> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  auto reader = std::make_unique<JpegReader>();
  // Zero-initialised on the heap, so the error path can destroy it even when creation itself
  // fails.
  auto decoder = std::make_unique<jpeg_decompress_struct>();
  // Fills in the defaults, so the three overrides must come after it.
  decoder->err = jpeg_std_error(&reader->manager);
  reader->manager.error_exit = &JpegErrorExit;
  reader->manager.emit_message = &JpegEmitMessage;
  reader->manager.output_message = &JpegOutputMessage;
  if (setjmp(reader->jump) != 0) {
    jpeg_destroy_decompress(decoder.get());
    return Failure(std::string("JPEG: ") + reader->error);
  }
  jpeg_create_decompress(decoder.get());
  jpeg_mem_src(decoder.get(), bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(decoder.get(), TRUE);
  // Checked before decompression starts and the buffer is sized. The error is ours, not libjpeg's,
  // so the text is written and the jump made directly.
  if (!SizeAllowed(decoder->image_width, decoder->image_height)) {
    std::snprintf(reader->error, sizeof reader->error, "picture too large");
    std::longjmp(reader->jump, 1);
  }
  // libjpeg turns YCCK into CMYK but neither into RGB, so both come out as CMYK and are converted
  // by hand below. The other path writes RGBA with opaque alpha directly.
  const bool cmyk = decoder->jpeg_color_space == JCS_CMYK || decoder->jpeg_color_space == JCS_YCCK;
  decoder->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(decoder.get());

  Texture& texture = reader->texture;
  const std::size_t width = decoder->output_width;
  texture.width = static_cast<int>(decoder->output_width);
  texture.height = static_cast<int>(decoder->output_height);
  texture.rgba.resize(width * decoder->output_height * 4);
  if (cmyk) reader->cmykRow.resize(width * 4);
  while (decoder->output_scanline < decoder->output_height) {
    // Taken before the read, which advances output_scanline.
    std::uint8_t* out = texture.rgba.data() + decoder->output_scanline * width * 4;
    JSAMPROW row = cmyk ? reader->cmykRow.data() : out;
    jpeg_read_scanlines(decoder.get(), &row, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted; without its marker the values are taken as plain.
      const bool inverted = decoder->saw_Adobe_marker;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &reader->cmykRow[x * 4];
        // Gives the light left over, not the amount of ink: 255 means no ink, 0 full ink.
        const auto ink = [&](int channel) { return inverted ? p[channel] : 255 - p[channel]; };
        const int k = ink(3);
        for (int channel = 0; channel < 3; ++channel) {
          // Colour and black are multiplied: 200 with k = 128 gives 25600 / 255 = 100. The
          // maximum, 255 * 255 / 255, still fits a byte.
          out[x * 4 + channel] = static_cast<std::uint8_t>(ink(channel) * k / 255);
        }
        out[x * 4 + 3] = 0xFF;
      }
    }
  }
  jpeg_finish_decompress(decoder.get());
  jpeg_destroy_decompress(decoder.get());
  return std::move(reader->texture);
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsPng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

}  // namespace

// Input shorter than a signature matches neither test and ends in the last failure.
Result<Texture> DecodeImage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Failure("no picture data");
  if (IsPng(bytes)) return DecodePng(bytes);
  if (IsJpeg(bytes)) return DecodeJpeg(bytes);
  return Failure("not a PNG or JPEG picture");
}

Result<std::vector<std::uint8_t>> EncodePng(const Texture& texture) {
  // The size must match exactly, 24 bytes for 2 x 3, because libpng reads through a bare pointer
  // and cannot check the length.
  if (texture.empty() || texture.rgba.size() != static_cast<std::size_t>(texture.width) * texture.height * 4) {
    return Failure("the texture holds no complete picture");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(texture.width);
  image.height = static_cast<png_uint_32>(texture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no output buffer this call only works out the size. The row stride of 0 means tightly
  // packed rows.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, texture.rgba.data(), 0, nullptr)) {
    std::string why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return Failure(std::move(why));
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, texture.rgba.data(), 0, nullptr)) {
    std::string why = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return Failure(std::move(why));
  }
  // The second call sets size to the bytes it really wrote.
  out.resize(size);
  return out;
}

}  // namespace platform
