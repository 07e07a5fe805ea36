/*
 * Checks decoding, checking and encoding of pictures against bytes made by the test helpers.
 * DecodeImage is compared with known RGBA values for PNG and JPEG, then given damaged input and
 * tight limits. CheckPng is run beside it on the same bytes, and the two must agree except on a
 * JPEG, which only DecodeImage accepts. EncodePng is tested by what it refuses and by decoding
 * what it writes, so those tests rest on the decoder being right. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "tests/support/TestImages.h"

namespace platform {
namespace {

using testsupport::PngKind;

// Adds nothing to the gtest base; it ties the test body below to the nine layouts it is
// instantiated with.
class PngKindTest : public ::testing::TestWithParam<PngKind> {};

// Every colour type and depth comes out as 8-bit RGBA with the stored sample values.
TEST_P(PngKindTest, DecodesToExactRgba) {
  // 13 by 7 is no multiple of 8 either way: a 1-bit row takes 13 bits, so two bytes with 3 bits of
  // padding, and a decoder that took the padding for pixels would shift what follows.
  const testsupport::TestPicture picture = testsupport::MakePng(GetParam(), 13, 7);
  const Result<Texture> decoded = DecodeImage(picture.bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 13);
  EXPECT_EQ(decoded->height, 7);
  // Fatal, because the loop below indexes both buffers by the expected size.
  ASSERT_EQ(decoded->rgba.size(), picture.expected.rgba.size());
  const bool wide = GetParam() == PngKind::Rgb16 || GetParam() == PngKind::Rgba16;
  for (size_t i = 0; i < picture.expected.rgba.size(); ++i) {
    // 16 to 8 bits may round either way by one step; anything more is a wrong byte.
    const int tolerance = wide ? 1 : 0;
    ASSERT_LE(std::abs(decoded->rgba[i] - picture.expected.rgba[i]), tolerance)
        << "byte " << i << " (pixel " << i / 4 << ", channel " << i % 4 << ")";
  }
}

// The generator names each instance after its layout, so a failure shows the kind and not an
// index; gtest needs these names to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest,
                         ::testing::Values(PngKind::Rgba8, PngKind::Rgb8, PngKind::Grey8, PngKind::GreyAlpha8,
                                           PngKind::Grey1, PngKind::Palette8, PngKind::Rgb16, PngKind::Rgba16,
                                           PngKind::Rgb8Interlaced),
                         [](const auto& info) { return testsupport::PngKindName(info.param); });

TEST(ImageCodecTest, JpegDecodesToRgbaWithinLossyTolerance) {
  // The grey case has r, g and b equal, since a single grey channel must come out as the same
  // value in all three.
  struct Case {
    bool grey;
    std::uint8_t r, g, b;
  };
  for (const Case c : {Case{false, 200, 40, 90}, Case{true, 120, 120, 120}}) {
    SCOPED_TRACE(c.grey ? "grey" : "colour");
    const auto bytes = testsupport::MakeJpeg(24, 16, c.r, c.g, c.b, c.grey);
    const Result<Texture> decoded = DecodeImage(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->width, 24);
    ASSERT_EQ(decoded->height, 16);
    ASSERT_EQ(decoded->rgba.size(), 24u * 16u * 4u);
    for (size_t p = 0; p < decoded->rgba.size(); p += 4) {
      ASSERT_NEAR(decoded->rgba[p + 0], c.r, 6) << "pixel " << p / 4;
      ASSERT_NEAR(decoded->rgba[p + 1], c.g, 6) << "pixel " << p / 4;
      ASSERT_NEAR(decoded->rgba[p + 2], c.b, 6) << "pixel " << p / 4;
      // JPEG stores no alpha, so the decoder has to fill it in as opaque, and no loss is allowed
      // for here.
      ASSERT_EQ(decoded->rgba[p + 3], 255) << "pixel " << p / 4;
    }
  }
}

// Takes its own copy, so the caller's picture stays whole for the next case. `keep` must not
// exceed the size: resize would then add zeros instead of cutting.
std::vector<std::uint8_t> Head(std::vector<std::uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<std::uint8_t> RandomBytes(size_t count) {
  // The fixed seed gives the same bytes in each run, so a failure can be repeated.
  std::mt19937 generator(1234);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

// XOR with a value other than zero changes any byte, whatever it held (0x00 becomes 0x5A). `at`
// must lie inside the data.
std::vector<std::uint8_t> FlipByte(std::vector<std::uint8_t> bytes, size_t at) {
  bytes[at] ^= 0x5A;
  return bytes;
}

// Whatever arrives over the network, decoding answers with an error and never crashes.
TEST(ImageCodecTest, BrokenInputIsAnErrorNotACrash) {
  const auto png = testsupport::MakePng(PngKind::Rgba8, 32, 32).bytes;
  const auto jpeg = testsupport::MakeJpeg(32, 32, 10, 20, 30);
  // The offsets follow the PNG layout. The signature is 8 bytes, the header chunk's length and
  // type take the next 8, and its data starts at 16 with the width, so byte 20 is the first of the
  // height. The closing chunk is 12 bytes (length, type and checksum, no data), which is what
  // cutting 12 removes. A 40000x40000 picture would need 6.4 billion bytes as RGBA, all claimed by
  // a tiny file.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"random bytes", RandomBytes(4096)},
      {"html page", {'<', 'h', 't', 'm', 'l', '>', '<', '/', 'h', 't', 'm', 'l', '>'}},
      {"png signature only", Head(png, 8)},
      {"png truncated in the pixel data", Head(png, png.size() / 2)},
      {"png without its end", Head(png, png.size() - 12)},
      {"png with a damaged header", FlipByte(png, 20)},
      {"jpeg start marker only", Head(jpeg, 3)},
      {"jpeg truncated", Head(jpeg, jpeg.size() / 2)},
      {"png header claiming 40000x40000", testsupport::MakePngHeaderOnly(40000, 40000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Texture> decoded = DecodeImage(c.bytes);
    EXPECT_FALSE(decoded);
    EXPECT_FALSE(decoded.error().empty());
  }
}

// The limits hold at their exact figures, for the whole decode and for the row-at-a-time check.
TEST(ImageCodecTest, DecodeLimitsHoldAtTheirBoundaries) {
  const auto png = testsupport::MakePng(PngKind::Rgba8, 300, 200).bytes;
  const auto interlaced = testsupport::MakePng(PngKind::Rgb8Interlaced, 300, 200).bytes;
  struct Case {
    const char* name;
    std::uint64_t maxPixels;
    std::uint32_t maxSide;
    bool decodes;
  };
  // 300 x 200 is 60000 pixels, and the limits are inclusive. Each refused row lowers one limit by
  // one and leaves the other sufficient, so each limit is proved by itself.
  const Case cases[] = {
      {"side and pixels just enough", 60000, 300, true},
      {"side one short", 60000, 299, false},
      {"pixels one short", 59999, 300, false},
      {"default limits", DecodeLimits{}.maxPixels, DecodeLimits{}.maxSide, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeLimits limits;
    limits.maxSide = c.maxSide;
    limits.maxPixels = c.maxPixels;
    EXPECT_EQ(static_cast<bool>(DecodeImage(png, limits)), c.decodes);
    EXPECT_EQ(static_cast<bool>(CheckPng(png, limits)), c.decodes);
    EXPECT_EQ(static_cast<bool>(CheckPng(interlaced, limits)), c.decodes);
  }
  // The JPEG decoder keeps the same limits.
  DecodeLimits narrow;
  // Only the side is narrowed: a width of 24 is one over and 23 just fits, while the height of 16
  // is within it both times.
  narrow.maxSide = 23;
  EXPECT_FALSE(DecodeImage(testsupport::MakeJpeg(24, 16, 1, 2, 3), narrow));
  EXPECT_TRUE(DecodeImage(testsupport::MakeJpeg(23, 16, 1, 2, 3), narrow));
}

// A whole file passes the check; a file with any part missing or damaged does not.
TEST(ImageCodecTest, CheckPngFindsEveryDamage) {
  const auto png = testsupport::MakePng(PngKind::Rgba8, 64, 64).bytes;
  // Sizes such as 33x17 and 9x5 leave partly filled interlace tiles and row bytes, which a check
  // must not take for damage. A flipped byte is caught because PNG chunks carry a checksum.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool whole;
  } cases[] = {
      {"whole", png, true},
      {"interlaced", testsupport::MakePng(PngKind::Rgb8Interlaced, 33, 17).bytes, true},
      {"1-bit grey", testsupport::MakePng(PngKind::Grey1, 9, 5).bytes, true},
      {"cut in the pixel data", Head(png, png.size() / 2), false},
      {"no end chunk", Head(png, png.size() - 12), false},
      {"a flipped byte in the pixel data", FlipByte(png, png.size() / 2), false},
      {"header only", testsupport::MakePngHeaderOnly(64, 64), false},
      {"a JPEG", testsupport::MakeJpeg(8, 8, 1, 2, 3), false},
      {"nothing", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> checked = CheckPng(c.bytes);
    EXPECT_EQ(static_cast<bool>(checked), c.whole) << (checked ? "" : checked.error());
    // The name is a char pointer, so it is made a string to compare the text and not the address.
    EXPECT_EQ(static_cast<bool>(DecodeImage(c.bytes)), c.whole || std::string(c.name) == "a JPEG");
  }
}

// Rows that do not match the layout they claim are refused before libpng reads past them, and
// so are indexes past the palette.
TEST(ImageCodecTest, EncodePngRefusesLayoutsPngHasNot) {
  // Read as 4-bit indexes, each byte gives 5 and 10: within sixteen entries but past a palette of
  // four.
  const std::vector<std::uint8_t> rows(64, 0x5A);
  const std::vector<PaletteEntry> four(4);
  const std::vector<PaletteEntry> sixteen(16, PaletteEntry{1, 2, 3, 40});
  const std::vector<PaletteEntry> seventeen(17);
  struct Case {
    const char* name;
    int width;
    int height;
    PngColour colour;
    int bitDepth;
    std::size_t rowBytes;
    std::span<const PaletteEntry> palette;
    bool written;
  };
  // The row bytes are the width times channels times depth, rounded up to whole bytes: 3 grey
  // pixels of 2 bits are 6 bits, so 1 byte. Refused depths get a matching figure too (4 RGB pixels
  // of 4 bits are 48 bits, so 6 bytes), so that the depth and not the size is at fault. Seventeen
  // entries are one more than 4 bits can index.
  const Case cases[] = {
      {"grey 8 bits", 8, 8, PngColour::kGrey, 8, 8, {}, true},
      {"grey 2 bits, a row in a byte", 3, 8, PngColour::kGrey, 2, 1, {}, true},
      {"grey 16 bits", 4, 8, PngColour::kGrey, 16, 8, {}, true},
      {"grey and alpha 16 bits", 2, 8, PngColour::kGreyAlpha, 16, 8, {}, true},
      {"RGB 8 bits", 2, 8, PngColour::kRgb, 8, 6, {}, true},
      {"palette 4 bits, translucent", 16, 4, PngColour::kPalette, 4, 8, sixteen, true},
      {"palette 4 bits, indexes past the palette", 16, 4, PngColour::kPalette, 4, 8, four, false},
      {"RGB 4 bits", 4, 8, PngColour::kRgb, 4, 6, {}, false},
      {"grey and alpha 1 bit", 8, 8, PngColour::kGreyAlpha, 1, 2, {}, false},
      {"grey 3 bits", 8, 8, PngColour::kGrey, 3, 3, {}, false},
      {"palette 16 bits", 4, 8, PngColour::kPalette, 16, 8, four, false},
      {"palette without entries", 8, 8, PngColour::kPalette, 8, 8, {}, false},
      {"palette larger than 4 bits index", 16, 4, PngColour::kPalette, 4, 8, seventeen, false},
      {"RGB with a palette", 2, 8, PngColour::kRgb, 8, 6, four, false},
      {"rows a byte short", 8, 8, PngColour::kGrey, 8, 8, {}, false},
      {"rows a byte over", 8, 8, PngColour::kGrey, 8, 8, {}, false},
      {"no width", 0, 8, PngColour::kGrey, 8, 0, {}, false},
      {"negative height", 8, -1, PngColour::kGrey, 8, 8, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPixels pixels;
    pixels.width = c.width;
    pixels.height = c.height;
    pixels.colour = c.colour;
    pixels.bitDepth = c.bitDepth;
    // A negative height counts as 0 here; cast directly, -1 would become a huge unsigned size.
    std::size_t size = c.rowBytes * static_cast<std::size_t>(std::max(c.height, 0));
    if (std::string(c.name) == "rows a byte short") --size;
    if (std::string(c.name) == "rows a byte over") ++size;
    pixels.rows = std::span(rows).first(size);
    pixels.palette = c.palette;
    const auto png = EncodePng(pixels);
    ASSERT_EQ(static_cast<bool>(png), c.written) << (png ? "" : png.error());
    if (!png) {
      EXPECT_FALSE(png.error().empty());
      // A refused layout has nothing to read back, so the checks below are for written files only.
      continue;
    }
    EXPECT_EQ(PngRowBytes(pixels), c.rowBytes);
    // What is written reads back whole, at its size.
    const Result<Texture> decoded = DecodeImage(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
  }
}

TEST(ImageCodecTest, EncodePngRoundTripsExactly) {
  const Texture pattern = testsupport::PatternTexture(17, 9);
  const Result<std::vector<std::uint8_t>> png = EncodePng(pattern);
  ASSERT_TRUE(png) << png.error();
  ASSERT_FALSE(png->empty());
  const Result<Texture> decoded = DecodeImage(*png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, pattern.width);
  EXPECT_EQ(decoded->height, pattern.height);
  // PNG is lossless, so the bytes must be equal, with no tolerance as for JPEG.
  EXPECT_EQ(decoded->rgba, pattern.rgba);
}

TEST(ImageCodecTest, EncodePngRefusesTexturesItCannotWrite) {
  EXPECT_EQ(EncodePng(Texture{}).error(), "the texture holds no complete picture");
  Texture shortOfPixels = testsupport::PatternTexture(4, 4);
  // The width and height still claim 4x4, which needs 64 bytes, but only 10 remain.
  shortOfPixels.rgba.resize(10);
  EXPECT_EQ(EncodePng(shortOfPixels).error(), "the texture holds no complete picture");
}

}  // namespace
}  // namespace platform
