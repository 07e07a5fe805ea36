/*
 * Checks the two steps of shrinking a picture: BoundedSize picks the target size from the larger
 * side, and Downscale fills it by averaging the source area under each target pixel. The tables
 * and small hand-made textures use numbers that can be worked out on paper. They cover partly
 * covered pixels, transparency, rounding and input that needs no scaling.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/gallery/Downscale.h"

namespace platform::gallery {
namespace {

// The list must hold width * height * 4 bytes, row by row; nothing here checks that.
Texture Make(int width, int height, std::initializer_list<std::uint8_t> rgba) {
  Texture t;
  t.width = width;
  t.height = height;
  t.rgba = rgba;
  return t;
}

struct BoundCase {
  int width, height, maxSize;
  Size expected;
};

class BoundedSizeTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundedSizeTest, KeepsAspectWithinTheBound) {
  const auto& c = GetParam();
  EXPECT_EQ(BoundedSize(c.width, c.height, c.maxSize), c.expected) << c.width << "x" << c.height << " in " << c.maxSize;
}

// The smaller side is scaled and rounded: 333 * 256 / 1000 = 85.2 gives 85, and 2 * 100 / 5000 =
// 0.04 is raised to 1. A bound of zero or less means no bound.
INSTANTIATE_TEST_SUITE_P(Sizes, BoundedSizeTest,
                         ::testing::Values(BoundCase{2000, 1000, 512, {512, 256}},
                                           BoundCase{600, 1800, 300, {100, 300}}, BoundCase{1000, 333, 256, {256, 85}},
                                           BoundCase{1000, 1000, 999, {999, 999}},
                                           BoundCase{5000, 2, 100, {100, 1}},     // never below one pixel
                                           BoundCase{300, 200, 300, {300, 200}},  // on the bound: unchanged
                                           BoundCase{30, 20, 512, {30, 20}},      // never enlarged
                                           BoundCase{4000, 3000, 0, {4000, 3000}},
                                           BoundCase{4000, 3000, -1, {4000, 3000}}));

TEST(DownscaleTest, AveragesEveryCoveredPixel) {
  // A 4x4 checkerboard of black and white halves to mid grey everywhere.
  Texture board;
  board.width = board.height = 4;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      board.rgba.insert(board.rgba.end(), {v, v, v, 255});
    }
  }
  const Texture half = Downscale(board, {2, 2});
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.rgba.size(), 16u);
  for (std::size_t i = 0; i < 16; i += 4) {
    // Each 2x2 box holds two black and two white pixels: 510 / 4 = 127.5, rounded up to 128.
    EXPECT_EQ(half.rgba[i], 128);
    EXPECT_EQ(half.rgba[i + 3], 255);
  }
}

TEST(DownscaleTest, FractionalBoxesWeighPartialPixels) {
  // Three pixels into two: [0, 1.5) and [1.5, 3).
  const Texture row = Make(3, 1, {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255});
  const Texture two = Downscale(row, {2, 1});
  ASSERT_EQ(two.rgba.size(), 8u);
  // The middle pixel counts half in each box: (0 + 90 * 0.5) / 1.5 = 30 and (90 * 0.5 + 180) / 1.5
  // = 150.
  EXPECT_EQ(two.rgba[0], 30);
  EXPECT_EQ(two.rgba[4], 150);
}

TEST(DownscaleTest, TransparentPixelsDoNotBleedColour) {
  // Colour is weighted by alpha, so the invisible green adds nothing and red stays 255. Alpha
  // itself is a plain average, 127.5 rounded to 128.
  const Texture pair = Make(2, 1, {255, 0, 0, 255, 0, 255, 0, 0});
  const Texture one = Downscale(pair, {1, 1});
  ASSERT_EQ(one.rgba.size(), 4u);
  EXPECT_EQ(one.rgba[0], 255);
  EXPECT_EQ(one.rgba[1], 0);
  EXPECT_EQ(one.rgba[3], 128);
  // With no alpha at all there is no weight to divide by, and the result is zero in every channel.
  const Texture clear = Downscale(Make(2, 1, {9, 9, 9, 0, 7, 7, 7, 0}), {1, 1});
  EXPECT_EQ(clear.rgba, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(DownscaleTest, SolidColourStaysExact) {
  Texture solid;
  solid.width = 97;
  solid.height = 61;
  for (int i = 0; i < 97 * 61; ++i) solid.rgba.insert(solid.rgba.end(), {12, 200, 77, 255});
  // 61 * 10 / 97 = 6.3 gives 6 rows, so the boxes are 9.7 by about 10.2 pixels. Such uneven
  // weights must still add up exactly, or a channel would drift by one.
  const Texture small = Downscale(solid, BoundedSize(97, 61, 10));
  ASSERT_EQ(small.width, 10);
  ASSERT_EQ(small.height, 6);
  for (std::size_t i = 0; i < small.rgba.size(); i += 4) {
    EXPECT_EQ(small.rgba[i], 12);
    EXPECT_EQ(small.rgba[i + 1], 200);
    EXPECT_EQ(small.rgba[i + 2], 77);
    EXPECT_EQ(small.rgba[i + 3], 255);
  }
}

TEST(DownscaleTest, SameSizeIsACopyAndEmptyStaysEmpty) {
  const Texture pixel = Make(1, 1, {1, 2, 3, 4});
  EXPECT_EQ(Downscale(pixel, {1, 1}).rgba, pixel.rgba);
  EXPECT_TRUE(Downscale(Texture{}, {4, 4}).empty());
}

}  // namespace
}  // namespace platform::gallery
