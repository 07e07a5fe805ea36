/*
 * Turns PNG and JPEG bytes into 8-bit RGBA textures, proves a PNG whole without keeping its
 * pixels, and writes PNG from packed rows. DecodeImage picks the decoder by signature; each
 * decoder reads the header, refuses a size past the limits, and only then allocates the pixels.
 * The C libraries report errors by longjmp into the setjmp of the function driving them, which
 * frees the library's structs and returns the saved message as a Failure. The callbacks reach
 * their reader or writer through a pointer the library holds, so that object must outlive the
 * structs. Encoding checks layout, row bytes and palette before libpng starts.
 */
#include "platform/engine/ImageCodec.h"

// clang-format off
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

namespace platform {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The sides are bounded by the 32-bit maxSide before the product is formed, so the 64-bit
// multiplication cannot wrap. With the default limits 8192 x 8192 is exactly 67108864 pixels and
// passes, while 8193 x 8192 fails on its pixels though both sides are allowed.
bool SizeAllowed(std::uint64_t width, std::uint64_t height, const DecodeLimits& limits) {
  return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
         width * height <= limits.maxPixels;
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsPng(std::span<const std::uint8_t> bytes) {
  // The size is tested first, so memcmp never reads past input shorter than the signature.
  return bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// ---- PNG ----------------------------------------------------------------------------------
// libpng reports errors by longjmp. Everything the jump could leave half-changed lives on the
// heap behind a pointer fixed before setjmp, and the callbacks between hold no C++ objects.

struct PngJump {
  // Filled by setjmp in the function that drives the codec, and valid only until that function
  // returns.
  std::jmp_buf jump;
  char error[200] = {};
};

// libpng must not get control back from its error callback, so this ends in a jump. The message is
// copied first, cut to 199 characters, so that it can be read after the libpng structs are gone.
[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngJump*>(png_get_error_ptr(png));
  std::snprintf(state->error, sizeof state->error, "%s", message);
  std::longjmp(state->jump, 1);
}

// Replaces libpng's default handler, which prints to stderr; the read or write simply goes on.
void PngWarning(png_structp, png_const_charp) {}

struct PngReader : PngJump {
  // Borrowed from the caller, not copied.
  std::span<const std::uint8_t> bytes;
  // Never passes bytes.size(): PngRead moves it only after checking what is left, so the
  // subtraction there cannot wrap.
  std::size_t offset = 0;
  Texture texture;
  // Pointers into texture.rgba, one a row; resizing the pixels after they are set would leave them
  // dangling.
  std::vector<png_bytep> rows;
  std::vector<png_byte> row;  // the one row a check decodes into
};

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // libpng has no way to accept a short read, so too few bytes must be an error. With 100 bytes
  // and offset 96, a request for 8 finds 4 left and fails.
  if (reader->bytes.size() - reader->offset < length) {
    png_error(png, "PNG data is truncated");
  }
  std::memcpy(out, reader->bytes.data() + reader->offset, length);
  reader->offset += length;
}

// A read's two structs; the caller destroys them.
struct PngStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

PngStructs StartPngRead(PngReader& reader) {
  PngStructs read;
  // The error pointer travels as void*, so it is converted to PngJump* here, the very type
  // PngError casts it back to.
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, static_cast<PngJump*>(&reader), &PngError, &PngWarning);
  if (read.png == nullptr) return read;
  read.info = png_create_info_struct(read.png);
  // Also sets read.png to null, so callers need to test only that one pointer to know that both
  // structs exist.
  if (read.info == nullptr) png_destroy_read_struct(&read.png, nullptr, nullptr);
  return read;
}

// Reads the header under the limits; a picture past them ends in png_error, which returns
// through the caller's setjmp, so this is called only inside one.
void ReadPngHeader(png_structp png, png_infop info, PngReader& reader, const DecodeLimits& limits) {
  png_set_read_fn(png, &reader, &PngRead);
  // Both limits must be set before png_read_info, which parses the header and the side chunks they
  // bound. SizeAllowed then adds the cap on total pixels, which the limit on each side does not
  // give.
  png_set_user_limits(png, limits.maxSide, limits.maxSide);
  png_set_chunk_malloc_max(png, limits.maxChunkBytes);
  png_read_info(png, info);
  if (!SizeAllowed(png_get_image_width(png, info), png_get_image_height(png, info), limits))
    png_error(png, "picture too large");
}

Result<Texture> DecodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  auto reader = std::make_unique<PngReader>();
  reader->bytes = bytes;
  PngStructs read = StartPngRead(*reader);
  if (read.png == nullptr) return Failure("PNG decoder could not start");
  png_structp png = read.png;
  png_infop info = read.info;
  // A libpng error anywhere below resumes in this branch. reader, png and info were set before
  // setjmp and are unchanged when a jump comes, so they can be used here; locals assigned later
  // may have lost their values.
  if (setjmp(reader->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Failure(std::string("PNG: ") + reader->error);
  }
  ReadPngHeader(png, info, *reader, limits);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);

  // Everything becomes 8-bit RGBA, sample values as stored (no gamma conversion).
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Spreads narrow samples over the full range: a 2-bit 1 becomes 85 and a 3 becomes 255.
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Gives pictures with a transparency chunk a real alpha channel, so that the opaque filler below
  // goes only to those without one.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Scales with rounding instead of cutting off the low byte: 0x00FF becomes 1, not 0.
  if (bitDepth == 16) png_set_scale_16(png);
  // colorType is still the type stored in the file, so grey that gained alpha from its
  // transparency chunk is caught here too.
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no-op where alpha already exists
  png_set_interlace_handling(png);
  // Settles the transformations asked for above and updates info, so the row size read next is
  // that of the output, not of the file.
  png_read_update_info(png, info);
  // png_read_image writes this many bytes through each row pointer, and the buffer has width * 4
  // for a row: 400 for a picture 100 wide. Any other layout has to stop here, before it overruns.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
    png_error(png, "unexpected pixel layout");
  }

  Texture& texture = reader->texture;
  texture.width = static_cast<int>(width);
  texture.height = static_cast<int>(height);
  texture.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  reader->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    reader->rows[y] = texture.rgba.data() + static_cast<std::size_t>(y) * width * 4;
  }
  png_read_image(png, reader->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(reader->texture);
}

// ---- PNG writing --------------------------------------------------------------------------

struct PngWriter : PngJump {
  std::vector<std::uint8_t> out;
  std::vector<png_color> palette;
  // Parallel to palette: entry i here belongs to colour i there.
  std::vector<png_byte> alpha;
  bool translucent = false;  // some palette entry is not opaque
  int colorType = 0;
  std::size_t rowBytes = 0;
};

void PngAppend(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  writer->out.insert(writer->out.end(), data, data + length);
}

// The output is in memory and needs no flush, but with a null callback libpng would use its own,
// which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

struct PngLayout {
  int colorType = 0;
  int channels = 0;
};

// The colour type and channels of a layout PNG allows, or none.
std::optional<PngLayout> LayoutOf(PngColour colour, int bitDepth) {
  // A depth of 8 is in both sets. Grey takes either set, palette only the narrow one and the
  // others only the wide one, so kRgb at 4 bits gives none.
  const bool wide = bitDepth == 8 || bitDepth == 16;
  const bool narrow = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
  switch (colour) {
    case PngColour::kGrey:
      if (!narrow && bitDepth != 16) return std::nullopt;
      return PngLayout{PNG_COLOR_TYPE_GRAY, 1};
    case PngColour::kGreyAlpha:
      if (!wide) return std::nullopt;
      return PngLayout{PNG_COLOR_TYPE_GRAY_ALPHA, 2};
    case PngColour::kRgb:
      if (!wide) return std::nullopt;
      return PngLayout{PNG_COLOR_TYPE_RGB, 3};
    case PngColour::kRgba:
      if (!wide) return std::nullopt;
      return PngLayout{PNG_COLOR_TYPE_RGB_ALPHA, 4};
    case PngColour::kPalette:
      if (!narrow) return std::nullopt;
      return PngLayout{PNG_COLOR_TYPE_PALETTE, 1};
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return std::nullopt;
}

// ---- JPEG ---------------------------------------------------------------------------------

struct JpegReader {
  jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  // format_message is given no buffer size and may fill JMSG_LENGTH_MAX bytes, so this cannot be
  // shorter.
  char error[JMSG_LENGTH_MAX] = {};
  Texture texture;
  std::vector<std::uint8_t> cmykRow;
};

void JpegErrorExit(j_common_ptr info) {
  auto* reader = reinterpret_cast<JpegReader*>(info->err);
  (*info->err->format_message)(info, reader->error);
  // libjpeg does not expect error_exit to return; the jump lands in DecodeJpeg's cleanup branch.
  std::longjmp(reader->jump, 1);
}

// libjpeg only warns when the data ends early and fills the rest with grey; a cut-off
// download is an error to us. Other warnings are tolerated, as every viewer does.
void JpegEmitMessage(j_common_ptr info, int level) {
  // Negative levels are warnings, the others trace messages. msg_code already names the warning,
  // so error_exit formats that same text as the reason for the failure.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
    info->err->error_exit(info);
  }
}

void JpegOutputMessage(j_common_ptr) {}

Result<Texture> DecodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  auto reader = std::make_unique<JpegReader>();
  auto decoder = std::make_unique<jpeg_decompress_struct>();
  // jpeg_std_error fills in the whole manager, so our callbacks have to be put in after it.
  decoder->err = jpeg_std_error(&reader->manager);
  reader->manager.error_exit = &JpegErrorExit;
  reader->manager.emit_message = &JpegEmitMessage;
  reader->manager.output_message = &JpegOutputMessage;
  // Set before jpeg_create_decompress, which can itself fail. make_unique zeroed the struct, so
  // destroying it is harmless even when no memory manager was set up yet.
  if (setjmp(reader->jump) != 0) {
    jpeg_destroy_decompress(decoder.get());
    return Failure(std::string("JPEG: ") + reader->error);
  }
  jpeg_create_decompress(decoder.get());
  jpeg_mem_src(decoder.get(), bytes.data(), static_cast<unsigned long>(bytes.size()));
  // TRUE makes a stream that holds only tables an error, so there is no return value to test.
  jpeg_read_header(decoder.get(), TRUE);
  // Must come before jpeg_start_decompress, which allocates working memory by the picture's size.
  // The failure jumps like libjpeg's own errors, so one branch does all the cleanup.
  if (!SizeAllowed(decoder->image_width, decoder->image_height, limits)) {
    std::snprintf(reader->error, sizeof reader->error, "picture too large");
    std::longjmp(reader->jump, 1);
  }
  // libjpeg turns YCCK into CMYK but neither into RGB, so these pictures are converted by hand
  // below. For the rest libjpeg-turbo writes RGBA directly, with alpha 0xFF.
  const bool cmyk = decoder->jpeg_color_space == JCS_CMYK || decoder->jpeg_color_space == JCS_YCCK;
  decoder->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(decoder.get());

  Texture& texture = reader->texture;
  // The output size is set by jpeg_start_decompress; as no scaling is asked for, it equals the
  // image size checked above.
  const std::size_t width = decoder->output_width;
  texture.width = static_cast<int>(decoder->output_width);
  texture.height = static_cast<int>(decoder->output_height);
  texture.rgba.resize(width * decoder->output_height * 4);
  if (cmyk) reader->cmykRow.resize(width * 4);
  while (decoder->output_scanline < decoder->output_height) {
    // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
    std::uint8_t* out = texture.rgba.data() + decoder->output_scanline * width * 4;
    JSAMPROW row = cmyk ? reader->cmykRow.data() : out;
    jpeg_read_scanlines(decoder.get(), &row, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted; without its marker the values are taken as plain.
      const bool inverted = decoder->saw_Adobe_marker;
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &reader->cmykRow[x * 4];
        // Gives the light an ink lets through, 255 for no ink, and each colour is then dimmed by
        // black's share. Inverted C 200 and K 128 give red 200 * 128 / 255 = 100; plain C 55 and K
        // 127 give the same.
        const auto ink = [&](int channel) { return inverted ? p[channel] : 255 - p[channel]; };
        const int k = ink(3);
        for (int channel = 0; channel < 3; ++channel) {
          out[x * 4 + channel] = static_cast<std::uint8_t>(ink(channel) * k / 255);
        }
        out[x * 4 + 3] = 0xFF;
      }
    }
  }
  // Allowed only once all rows are read. It reads on to the end marker, so data that stops before
  // it still reaches JpegEmitMessage.
  jpeg_finish_decompress(decoder.get());
  jpeg_destroy_decompress(decoder.get());
  return std::move(reader->texture);
}

}  // namespace

Result<Texture> DecodeImage(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (bytes.empty()) return Failure("no picture data");
  if (IsPng(bytes)) return DecodePng(bytes, limits);
  if (IsJpeg(bytes)) return DecodeJpeg(bytes, limits);
  return Failure("not a PNG or JPEG picture");
}

Result<void> CheckPng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (!IsPng(bytes)) return Failure("not a PNG picture");
  auto reader = std::make_unique<PngReader>();
  reader->bytes = bytes;
  PngStructs read = StartPngRead(*reader);
  if (read.png == nullptr) return Failure("PNG decoder could not start");
  png_structp png = read.png;
  png_infop info = read.info;
  if (setjmp(reader->jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Failure(std::string("PNG: ") + reader->error);
  }
  ReadPngHeader(png, info, *reader, limits);
  const png_uint_32 height = png_get_image_height(png, info);
  // Seven for an interlaced picture, else one. libpng expects png_read_row to be called height
  // times in each pass, even for rows the pass leaves alone.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // No conversion is asked for, so a row keeps the file's own depth and channels: at most 32768 *
  // 8 = 262144 bytes under the default limits, for 16-bit RGBA.
  reader->row.resize(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, reader->row.data(), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

std::size_t PngRowBytes(const PngPixels& pixels) {
  const std::optional<PngLayout> layout = LayoutOf(pixels.colour, pixels.bitDepth);
  if (!layout || pixels.width <= 0 || pixels.height <= 0) return 0;
  // Widened to 64 bits before multiplying, then rounded up to whole bytes. Ten 1-bit grey pixels
  // are 10 bits and take 2 bytes; three 16-bit RGB pixels are 144 bits and take 18.
  const std::uint64_t bits = static_cast<std::uint64_t>(pixels.width) * layout->channels * pixels.bitDepth;
  return static_cast<std::size_t>((bits + 7) / 8);
}

Result<std::vector<std::uint8_t>> EncodePng(const PngPixels& pixels) {
  const std::optional<PngLayout> layout = LayoutOf(pixels.colour, pixels.bitDepth);
  if (!layout) return Failure("PNG has no such colour type and bit depth");
  const std::size_t rowBytes = PngRowBytes(pixels);
  // The layout was accepted above, so 0 can only mean a side that is not positive.
  if (rowBytes == 0) return Failure("PNG: a picture needs a width and a height");
  // Dividing avoids a product of height and rowBytes that could overflow. The remainder catches a
  // partial row: 9 bytes at 4 a row match a height of 2, but leave 1 over.
  if (pixels.rows.size() / rowBytes != static_cast<std::size_t>(pixels.height) || pixels.rows.size() % rowBytes != 0) {
    return Failure("the rows do not hold the picture their size and layout say");
  }
  const bool palette = pixels.colour == PngColour::kPalette;
  // The first test is true when exactly one of the two holds: a palette picture without entries,
  // or entries on another colour type. The second caps the count, so 2 bits allow 4 entries and a
  // fifth fails.
  if (palette != !pixels.palette.empty() || pixels.palette.size() > (std::size_t{1} << pixels.bitDepth)) {
    return Failure("a palette picture needs a palette its depth can index, and only it has one");
  }

  auto writer = std::make_unique<PngWriter>();
  for (const PaletteEntry& entry : pixels.palette) {
    writer->palette.push_back({entry.r, entry.g, entry.b});
    writer->alpha.push_back(entry.a);
    writer->translucent = writer->translucent || entry.a != 255;
  }
  writer->colorType = layout->colorType;
  writer->rowBytes = rowBytes;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, static_cast<PngJump*>(writer.get()), &PngError, &PngWarning);
  if (png == nullptr) return Failure("PNG encoder could not start");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return Failure("PNG encoder could not start");
  }
  // Placed after both structs exist, so this branch can free both; the earlier failures return
  // directly.
  if (setjmp(writer->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return Failure(std::string("PNG: ") + writer->error);
  }
  png_set_write_fn(png, writer.get(), &PngAppend, &PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width), static_cast<png_uint_32>(pixels.height),
               pixels.bitDepth, writer->colorType, pixels.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!writer->palette.empty()) {
    png_set_PLTE(png, info, writer->palette.data(), static_cast<int>(writer->palette.size()));
    // PNG takes palette entries without stored alpha as opaque, so an opaque palette needs no
    // transparency chunk.
    if (writer->translucent) {
      png_set_tRNS(png, info, writer->alpha.data(), static_cast<int>(writer->alpha.size()), nullptr);
    }
  }
  if (pixels.bitDepth <= 8) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // Writes the chunks set in info ahead of the pixels, so the header, palette, transparency and
  // sRGB mark must all be set by now.
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    // Each pass offers every full row again; libpng picks out the pixels that belong to the pass.
    for (int y = 0; y < pixels.height; ++y) {
      png_write_row(png, pixels.rows.data() + static_cast<std::size_t>(y) * writer->rowBytes);
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::move(writer->out);
}

Result<std::vector<std::uint8_t>> EncodePng(const Texture& texture) {
  if (texture.empty() || texture.rgba.size() != static_cast<std::size_t>(texture.width) * texture.height * 4) {
    return Failure("the texture holds no complete picture");
  }
  PngPixels pixels;
  pixels.width = texture.width;
  pixels.height = texture.height;
  // Borrows the texture's pixels for the length of the call. The defaults of PngPixels, 8-bit
  // kRgba and not interlaced, already describe them.
  pixels.rows = texture.rgba;
  return EncodePng(pixels);
}

}  // namespace platform
