/*
 * Builds small pictures in memory by driving libpng and libjpeg directly. PatternTexture supplies
 * the source pixels; MakePng packs them into the sample layout of the chosen kind and, in the same
 * loop, rewrites the expected pixels wherever that layout stores something else, so file and
 * expectation stay in step. PNG output goes through AppendBytes into a vector, and libpng errors
 * end the process through AbortOnError. MakeJpeg gives a flat colour without expected pixels, and
 * MakePngHeaderOnly stops before any pixel data.
 */
#include "tests/support/TestImages.h"

#include <jpeglib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace testsupport {
namespace {

// png_get_io_ptr returns the vector address given to png_set_write_fn, so that vector has to
// outlive the writing.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Passed because libpng, given null, would install its own flush, which takes the io pointer for a
// FILE*.
void FlushNothing(png_structp) {}

// A test picture that cannot be written is a broken test: stop loudly instead of jumping.
[[noreturn]] void AbortOnError(png_structp, png_const_charp message) {
  std::fprintf(stderr, "writing a test PNG failed: %s\n", message);
  std::abort();
}

// Gives both the stored sample and the expected pixel, so the two cannot drift apart. The mask
// wraps the sum: at (7, 0), 259 becomes 3.
std::uint8_t Grey(int x, int y) { return static_cast<std::uint8_t>((x * 37 + y * 11) & 0xFF); }

}  // namespace

platform::Texture PatternTexture(int width, int height) {
  platform::Texture texture;
  texture.width = width;
  texture.height = height;
  texture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colour values wrap at 256, while alpha stays within 128 to 255, so no pixel is fully
      // transparent. Pixel (1, 0) is 36, 3, 217, 248.
      std::uint8_t* p = &texture.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 29 + 7);
      p[1] = static_cast<std::uint8_t>(y * 53 + 3);
      p[2] = static_cast<std::uint8_t>((x + y) * 17 + 200);
      p[3] = static_cast<std::uint8_t>(255 - ((x * 7 + y * 13) & 0x7F));
    }
  }
  return texture;
}

std::string PngKindName(PngKind kind) {
  switch (kind) {
    case PngKind::Rgba8:
      return "Rgba8";
    case PngKind::Rgb8:
      return "Rgb8";
    case PngKind::Grey8:
      return "Grey8";
    case PngKind::GreyAlpha8:
      return "GreyAlpha8";
    case PngKind::Grey1:
      return "Grey1";
    case PngKind::Palette8:
      return "Palette8";
    case PngKind::Rgb16:
      return "Rgb16";
    case PngKind::Rgba16:
      return "Rgba16";
    case PngKind::Rgb8Interlaced:
      return "Rgb8Interlaced";
  }
  return "unknown";
}

// Written with the classic libpng API because the simplified one cannot produce every colour
// type and bit depth.
TestPicture MakePng(PngKind kind, int width, int height) {
  const platform::Texture pattern = PatternTexture(width, height);
  TestPicture picture;
  // Starts as the full pattern; the pixel loop overwrites just the channels a kind cannot carry,
  // so Rgba8 and Rgba16 keep it as it is.
  picture.expected = pattern;

  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  int channels = 4;
  switch (kind) {
    case PngKind::Rgba8:
      break;
    case PngKind::Rgb8:
    case PngKind::Rgb8Interlaced:
      colorType = PNG_COLOR_TYPE_RGB;
      channels = 3;
      break;
    case PngKind::Grey8:
      colorType = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      break;
    case PngKind::GreyAlpha8:
      colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
      channels = 2;
      break;
    case PngKind::Grey1:
      colorType = PNG_COLOR_TYPE_GRAY;
      bitDepth = 1;
      channels = 1;
      break;
    case PngKind::Palette8:
      colorType = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      break;
    case PngKind::Rgb16:
      colorType = PNG_COLOR_TYPE_RGB;
      bitDepth = 16;
      channels = 3;
      break;
    case PngKind::Rgba16:
      bitDepth = 16;
      break;
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &AbortOnError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &picture.bytes, &AppendBytes, &FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
               kind == PngKind::Rgb8Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);

  // Palette: 16 entries, index = (x + y) % 16, the upper half translucent via tRNS.
  constexpr int kPaletteSize = 16;
  png_color palette[kPaletteSize];
  png_byte alpha[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i) {
    palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 8), static_cast<png_byte>(i * 5 + 40)};
    alpha[i] = static_cast<png_byte>(i < 8 ? 255 : 40 + i);
  }
  if (kind == PngKind::Palette8) {
    // Both calls come before png_write_info, which writes the chunks that stand ahead of the pixel
    // data.
    png_set_PLTE(png, info, palette, kPaletteSize);
    png_set_tRNS(png, info, alpha, kPaletteSize, nullptr);
  }
  png_write_info(png, info);

  const int passes = png_set_interlace_handling(png);
  // One byte per sample, two at 16 bits: Rgb16 at width 5 needs 5 * 3 * 2 = 30. Grey1 packs eight
  // pixels to a byte and fills only the front of its row.
  const size_t rowBytes = static_cast<size_t>(width) * channels * (bitDepth == 16 ? 2 : 1);
  // The zero fill matters to Grey1, which only ORs in its white bits.
  std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(rowBytes + 1, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* src = &pattern.rgba[(static_cast<size_t>(y) * width + x) * 4];
      std::uint8_t* want = &picture.expected.rgba[(static_cast<size_t>(y) * width + x) * 4];
      png_byte* row = rows[y].data();
      switch (kind) {
        case PngKind::Rgba8:
          for (int c = 0; c < 4; ++c) row[x * 4 + c] = src[c];
          break;
        case PngKind::Rgb8:
        case PngKind::Rgb8Interlaced:
          for (int c = 0; c < 3; ++c) row[x * 3 + c] = src[c];
          want[3] = 255;
          break;
        case PngKind::Grey8:
          row[x] = Grey(x, y);
          want[0] = want[1] = want[2] = Grey(x, y);
          want[3] = 255;
          break;
        case PngKind::GreyAlpha8:
          row[x * 2] = Grey(x, y);
          row[x * 2 + 1] = src[3];
          want[0] = want[1] = want[2] = Grey(x, y);
          break;
        case PngKind::Grey1: {
          const bool white = ((x + y) % 3) == 0;
          // The leftmost pixel takes the highest bit: x = 9 sets 0x40 in byte 1.
          if (white) row[x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
          want[0] = want[1] = want[2] = white ? 255 : 0;
          want[3] = 255;
          break;
        }
        case PngKind::Palette8: {
          const int index = (x + y) % kPaletteSize;
          row[x] = static_cast<png_byte>(index);
          want[0] = palette[index].red;
          want[1] = palette[index].green;
          want[2] = palette[index].blue;
          want[3] = alpha[index];
          break;
        }
        case PngKind::Rgb16:
        case PngKind::Rgba16: {
          // High and low byte differ, so reading the wrong one of the two shows.
          const int count = kind == PngKind::Rgb16 ? 3 : 4;
          for (int c = 0; c < count; ++c) {
            // src * 257 is the exact 16-bit form of an 8-bit value, and the shift by 100 never
            // carries into or borrows from the high byte. 200 gives 51400 - 100 = 51300, bytes 200
            // and 100; 100 gives 25800, bytes 100 and 200. Dropping the low byte and rounding the
            // division by 257 both lead back to src, so the expected colours need no change.
            const unsigned value = src[c] * 257u + (src[c] >= 128 ? -100 : 100);
            row[(x * count + c) * 2] = static_cast<png_byte>(value >> 8);
            row[(x * count + c) * 2 + 1] = static_cast<png_byte>(value & 0xFF);
          }
          if (count == 3) want[3] = 255;
          break;
        }
      }
    }
  }
  // Adam7 takes seven passes, the other kinds one. Each pass is given every full row and libpng
  // picks the pixels that belong to it, which is why all rows are built beforehand.
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) png_write_row(png, rows[y].data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return picture;
}

// No pixel buffer is allocated, so a large claimed size takes no memory here; a size libpng
// refuses, such as zero, ends in AbortOnError.
std::vector<std::uint8_t> MakePngHeaderOnly(int width, int height) {
  std::vector<std::uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &AbortOnError, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, &AppendBytes, &FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// With `grey` set, only r is used. libjpeg's standard error handler stays in place, so a fatal
// error ends the process.
std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool grey,
                                   int quality) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer and may replace it as the output grows. Pointer and size are
  // final only after jpeg_finish_compress, and the caller frees the memory.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = grey ? 1 : 3;
  encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Chooses the file's colour space from in_color_space, so it follows the input fields; it also
  // resets the quality, so jpeg_set_quality comes after it.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * (grey ? 1 : 3));
  for (int x = 0; x < width; ++x) {
    if (grey) {
      row[x] = r;
    } else {
      row[x * 3] = r;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = b;
    }
  }
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&encoder, &pointer, 1);
  }
  jpeg_finish_compress(&encoder);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&encoder);
  std::free(buffer);
  return out;
}

}  // namespace testsupport
