/*
 * Checks that PNG and JPEG data decode to the expected RGBA bytes, that textures survive encoding
 * to PNG and back, and that unusable input gives an error with a text. Sample pictures are built
 * in memory by the test support code, together with the pixels or colours they should decode to.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/engine/ImageCodec.h"
#include "tests/support/TestImages.h"

namespace platform {
namespace {

using testsupport::PngKind;

class PngKindTest : public ::testing::TestWithParam<PngKind> {};

// Every colour type and depth comes out as 8-bit RGBA with the stored sample values.
TEST_P(PngKindTest, DecodesToExactRgba) {
  // The width is not a multiple of 8, so a one-bit row ends in mid-byte: 13 pixels take two bytes
  // with three bits unused.
  const testsupport::TestPicture picture = testsupport::MakePng(GetParam(), 13, 7);
  const Result<Texture> decoded = DecodeImage(picture.bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 13);
  EXPECT_EQ(decoded->height, 7);
  // A fatal check, since the loop below indexes both buffers up to the expected size.
  ASSERT_EQ(decoded->rgba.size(), picture.expected.rgba.size());
  const bool wide = GetParam() == PngKind::Rgb16 || GetParam() == PngKind::Rgba16;
  for (size_t i = 0; i < picture.expected.rgba.size(); ++i) {
    // 16 to 8 bits may round either way by one step; anything more is a wrong byte.
    const int tolerance = wide ? 1 : 0;
    ASSERT_LE(std::abs(decoded->rgba[i] - picture.expected.rgba[i]), tolerance)
        << "byte " << i << " (pixel " << i / 4 << ", channel " << i % 4 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest,
                         ::testing::Values(PngKind::Rgba8, PngKind::Rgb8, PngKind::Grey8, PngKind::GreyAlpha8,
                                           PngKind::Grey1, PngKind::Palette8, PngKind::Rgb16, PngKind::Rgba16,
                                           PngKind::Rgb8Interlaced),
                         [](const auto& info) { return testsupport::PngKindName(info.param); });

TEST(ImageCodecTest, JpegDecodesToRgbaWithinLossyTolerance) {
  struct Case {
    bool grey;
    std::uint8_t r, g, b;
  };
  // Both pictures are one flat colour, so every pixel can be compared with the same values.
  for (const Case c : {Case{false, 200, 40, 90}, Case{true, 120, 120, 120}}) {
    SCOPED_TRACE(c.grey ? "grey" : "colour");
    const auto bytes = testsupport::MakeJpeg(24, 16, c.r, c.g, c.b, c.grey);
    const Result<Texture> decoded = DecodeImage(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->width, 24);
    ASSERT_EQ(decoded->height, 16);
    ASSERT_EQ(decoded->rgba.size(), 24u * 16u * 4u);
    for (size_t p = 0; p < decoded->rgba.size(); p += 4) {
      // JPEG is lossy, so each channel may be off by 6: a red of 200 passes from 194 to 206. Alpha
      // is checked exactly because JPEG stores none and the decoder has to fill in 255.
      ASSERT_NEAR(decoded->rgba[p + 0], c.r, 6) << "pixel " << p / 4;
      ASSERT_NEAR(decoded->rgba[p + 1], c.g, 6) << "pixel " << p / 4;
      ASSERT_NEAR(decoded->rgba[p + 2], c.b, 6) << "pixel " << p / 4;
      ASSERT_EQ(decoded->rgba[p + 3], 255) << "pixel " << p / 4;
    }
  }
}

// Works on a copy, so the caller's picture stays whole for the next case. `keep` must not exceed
// the size, or resize would pad with zeros.
std::vector<std::uint8_t> Head(std::vector<std::uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<std::uint8_t> RandomBytes(size_t count) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 generator(1234);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::vector<std::uint8_t> FlipByte(std::vector<std::uint8_t> bytes, size_t at) {
  // XOR with a non-zero value changes the byte whatever it was. `at` must lie inside the data.
  bytes[at] ^= 0x5A;
  return bytes;
}

// Whatever arrives over the network, decoding answers with an error and never crashes.
TEST(ImageCodecTest, BrokenInputIsAnErrorNotACrash) {
  const auto png = testsupport::MakePng(PngKind::Rgba8, 32, 32).bytes;
  const auto jpeg = testsupport::MakeJpeg(32, 32, 10, 20, 30);
  // The offsets follow the PNG layout. The signature is 8 bytes and the closing IEND chunk 12
  // (length, type, checksum). Byte 20 is the top byte of the height, after signature (8), chunk
  // length (4), type (4) and width (4), so flipping it turns 32 into a huge height and breaks the
  // checksum. A 40000x40000 picture would need 6.4 billion bytes as RGBA, too many for a 32-bit
  // size.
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

TEST(ImageCodecTest, EncodePngRoundTripsExactly) {
  // PNG is lossless, so the pixels are compared for equality, with no tolerance.
  const Texture pattern = testsupport::PatternTexture(17, 9);
  const Result<std::vector<std::uint8_t>> png = EncodePng(pattern);
  ASSERT_TRUE(png) << png.error();
  ASSERT_FALSE(png->empty());
  const Result<Texture> decoded = DecodeImage(*png);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, pattern.width);
  EXPECT_EQ(decoded->height, pattern.height);
  EXPECT_EQ(decoded->rgba, pattern.rgba);
}

TEST(ImageCodecTest, EncodePngRefusesTexturesItCannotWrite) {
  EXPECT_EQ(EncodePng(Texture{}).error(), "the texture holds no complete picture");
  Texture shortOfPixels = testsupport::PatternTexture(4, 4);
  // A 4x4 texture needs 64 bytes; with 10 left, its size no longer matches its dimensions, and an
  // encoder that trusted them would read past the end.
  shortOfPixels.rgba.resize(10);
  EXPECT_EQ(EncodePng(shortOfPixels).error(), "the texture holds no complete picture");
}

}  // namespace
}  // namespace platform
