/*
 * Builds small PNG and JPEG files in memory, so that a decoder's result can be compared with known
 * pixels. MakePng starts from PatternTexture, converts it to the sample layout of the requested
 * kind and, in the same loop, records the RGBA value each pixel must decode to. The bytes then
 * come from the platform's encoder, and a failure there ends the process. MakePngHeaderOnly cuts
 * and patches such a file, while MakeJpeg drives libjpeg directly and returns only the bytes. No
 * state is kept between calls, and the same arguments give the same picture.
 */
#include "tests/support/TestImages.h"

#include <jpeglib.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/ImageCodec.h"

namespace testsupport {
namespace {

// The grey kinds use a ramp of their own instead of a pattern channel; MakePng calls this for both
// the stored sample and the expected one. Values wrap at 256: x = 7, y = 0 gives 259, stored as 3.
std::uint8_t Grey(int x, int y) { return static_cast<std::uint8_t>((x * 37 + y * 11) & 0xFF); }

// A test picture that cannot be written is a broken test: stop loudly.
std::vector<std::uint8_t> EncodedOrAbort(const platform::PngPixels& pixels) {
  auto png = platform::EncodePng(pixels);
  if (!png) {
    std::fprintf(stderr, "writing a test PNG failed: %s\n", png.error().c_str());
    // The callers return plain bytes and have no way to pass a failure on.
    std::abort();
  }
  return std::move(*png);
}

// PNG stores its integers with the highest byte first: 70000 (0x00011170) becomes 00 01 11 70. The
// four bytes from `at` must already exist, since nothing is resized here.
void PutBig32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

// Colours wrap at 256, but alpha stays within 128 to 255, so no pixel is fully transparent. The
// pixel (1, 1) is 36, 56, 234, 235, and at (2, 3) blue is 285, stored as 29.
platform::Texture PatternTexture(int width, int height) {
  platform::Texture texture;
  texture.width = width;
  texture.height = height;
  texture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &texture.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 29 + 7);
      p[1] = static_cast<std::uint8_t>(y * 53 + 3);
      p[2] = static_cast<std::uint8_t>((x + y) * 17 + 200);
      p[3] = static_cast<std::uint8_t>(255 - ((x * 7 + y * 13) & 0x7F));
    }
  }
  return texture;
}

// Without a default label, a compiler that checks enum switches can point at a kind missing here.
// The final return serves values outside the enum.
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

// Every colour type and bit depth, each with the rows laid out as PNG stores them.
TestPicture MakePng(PngKind kind, int width, int height) {
  const platform::Texture pattern = PatternTexture(width, height);
  TestPicture picture;
  // The expected pixels begin as the pattern, so each case below overwrites just the channels its
  // format changes or cannot hold. Rgba8 and Rgba16 overwrite none.
  picture.expected = pattern;

  platform::PngPixels pixels;
  pixels.width = width;
  pixels.height = height;
  // Four channels go with the colour type that PngPixels has by default, which the Rgba8 and
  // Rgba16 cases leave as it is.
  int channels = 4;
  switch (kind) {
    case PngKind::Rgba8:
      break;
    case PngKind::Rgb8:
    case PngKind::Rgb8Interlaced:
      pixels.colour = platform::PngColour::kRgb;
      pixels.interlaced = kind == PngKind::Rgb8Interlaced;
      channels = 3;
      break;
    case PngKind::Grey8:
      pixels.colour = platform::PngColour::kGrey;
      channels = 1;
      break;
    case PngKind::GreyAlpha8:
      pixels.colour = platform::PngColour::kGreyAlpha;
      channels = 2;
      break;
    case PngKind::Grey1:
      pixels.colour = platform::PngColour::kGrey;
      pixels.bitDepth = 1;
      channels = 1;
      break;
    case PngKind::Palette8:
      pixels.colour = platform::PngColour::kPalette;
      channels = 1;
      break;
    case PngKind::Rgb16:
      pixels.colour = platform::PngColour::kRgb;
      pixels.bitDepth = 16;
      channels = 3;
      break;
    case PngKind::Rgba16:
      pixels.bitDepth = 16;
      break;
  }

  // Palette: 16 entries, index = (x + y) % 16, the upper half translucent.
  constexpr int kPaletteSize = 16;
  std::vector<platform::PaletteEntry> palette;
  for (int i = 0; i < kPaletteSize; ++i) {
    palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 8),
                       static_cast<std::uint8_t>(i * 5 + 40), static_cast<std::uint8_t>(i < 8 ? 255 : 40 + i)});
  }
  // The table is built for every kind because the pixel loop reads it, but only a palette picture
  // hands it to the encoder.
  if (kind == PngKind::Palette8) pixels.palette = palette;

  const size_t rowBytes = static_cast<size_t>(width) * channels * (pixels.bitDepth == 16 ? 2 : 1);
  // One-bit rows are packed eight pixels to a byte and rounded up to whole bytes: a width of 10
  // takes 2 bytes. The other kinds use whole bytes per sample.
  const size_t stride = pixels.bitDepth == 1 ? (static_cast<size_t>(width) + 7) / 8 : rowBytes;
  std::vector<std::uint8_t> rows(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* src = &pattern.rgba[(static_cast<size_t>(y) * width + x) * 4];
      std::uint8_t* want = &picture.expected.rgba[(static_cast<size_t>(y) * width + x) * 4];
      std::uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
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
          row[static_cast<size_t>(x) * 2] = Grey(x, y);
          // Alpha is the pattern's own, so the expected alpha needs no change.
          row[x * 2 + 1] = src[3];
          want[0] = want[1] = want[2] = Grey(x, y);
          break;
        case PngKind::Grey1: {
          const bool white = ((x + y) % 3) == 0;
          // The leftmost pixel is the highest bit: x = 9 sets 0x40 in the row's second byte. Only
          // white pixels are written, which relies on the rows starting as zeros.
          if (white) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          want[0] = want[1] = want[2] = white ? 255 : 0;
          want[3] = 255;
          break;
        }
        case PngKind::Palette8: {
          // At (10, 9) the index is 19 % 16 = 3, so the expected pixel is 48, 231, 55, 255.
          const int index = (x + y) % kPaletteSize;
          row[x] = static_cast<std::uint8_t>(index);
          want[0] = palette[index].r;
          want[1] = palette[index].g;
          want[2] = palette[index].b;
          want[3] = palette[index].a;
          break;
        }
        case PngKind::Rgb16:
        case PngKind::Rgba16: {
          // High and low byte differ, so reading the wrong one of the two shows.
          const int count = kind == PngKind::Rgb16 ? 3 : 4;
          for (int c = 0; c < count; ++c) {
            // Times 257 stretches 0..255 over 0..65535. The shift of 100 goes towards the middle,
            // so it never leaves that range or changes the high byte: 0 gives 0x0064, 128 gives
            // 0x801C and 255 gives 0xFF9B. Dropping the low byte and rounding to the nearest 8-bit
            // value therefore both give back the source.
            const unsigned value = src[c] * 257u + (src[c] >= 128 ? -100 : 100);
            row[static_cast<size_t>(x * count + c) * 2] = static_cast<std::uint8_t>(value >> 8);
            row[(x * count + c) * 2 + 1] = static_cast<std::uint8_t>(value & 0xFF);
          }
          if (count == 3) want[3] = 255;
          break;
        }
      }
    }
  }
  pixels.rows = rows;
  picture.bytes = EncodedOrAbort(pixels);
  return picture;
}

// A one-pixel picture's signature and header chunk, with the size changed and the chunk's
// CRC made again: too large a size cannot be encoded for real.
std::vector<std::uint8_t> MakePngHeaderOnly(int width, int height) {
  constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;  // signature, length, "IHDR", data, CRC
  const std::vector<std::uint8_t> pixel(4, 0);
  platform::PngPixels one;
  one.width = 1;
  one.height = 1;
  one.rows = pixel;
  std::vector<std::uint8_t> bytes = EncodedOrAbort(one);
  bytes.resize(kHeaderEnd);
  // The header's data starts at byte 16, after the 8-byte signature, the length and the chunk
  // type, with width first and height next.
  PutBig32(bytes, 16, static_cast<std::uint32_t>(width));
  PutBig32(bytes, 20, static_cast<std::uint32_t>(height));
  // Comes after both sizes are written, because the CRC covers them: it runs over the type and the
  // 13 data bytes, from 12 up to 29, and leaves out the length.
  PutBig32(bytes, 29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 4 + 13)));
  return bytes;
}

// A grey picture takes its level from `r` and ignores `g` and `b`.
std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool grey,
                                   int quality) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  // The error manager has to be in place before the encoder is created, since creation can already
  // report through it. libjpeg's standard one exits the process on a fatal error, so the calls
  // below return no status to check.
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates the memory and replaces it as the output grows;
  // the caller has to free it.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = static_cast<JDIMENSION>(width);
  encoder.image_height = static_cast<JDIMENSION>(height);
  encoder.input_components = grey ? 1 : 3;
  encoder.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Defaults depend on the input colour space, so that is set first; quality comes after, because
  // the defaults would reset it.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * (grey ? 1 : 3));
  for (int x = 0; x < width; ++x) {
    if (grey) {
      row[x] = r;
    } else {
      row[static_cast<size_t>(x) * 3] = r;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = b;
    }
  }
  // Every scanline is the same row; jpeg_write_scanlines advances next_scanline, which ends the
  // loop.
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&encoder, &pointer, 1);
  }
  jpeg_finish_compress(&encoder);
  // The buffer and its size are final only after jpeg_finish_compress has flushed the last bytes.
  // Destroying the encoder does not release the buffer, hence the separate free.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&encoder);
  std::free(buffer);
  return out;
}

}  // namespace testsupport
