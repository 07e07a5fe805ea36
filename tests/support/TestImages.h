#pragma once
// Small real PNG and JPEG files for tests, PNG written by the platform codec and JPEG with libjpeg,
// each with the RGBA pixels a correct decoder must produce.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Texture.h"

namespace testsupport {

enum class PngKind {
  Rgba8,
  Rgb8,
  Grey8,
  GreyAlpha8,
  Grey1,
  Palette8,  // with a tRNS chunk: some entries translucent
  Rgb16,
  Rgba16,
  Rgb8Interlaced,
};

struct TestPicture {
  std::vector<std::uint8_t> bytes;
  platform::Texture expected;  // what decoding must give (exact for PNG)
};

// A fixed pattern that differs in every channel and pixel, so a swapped channel, a wrong row
// order or a dropped alpha shows.
platform::Texture PatternTexture(int width, int height);

TestPicture MakePng(PngKind kind, int width, int height);
std::string PngKindName(PngKind kind);

// The signature and header of a PNG claiming the given size, without pixel data.
std::vector<std::uint8_t> MakePngHeaderOnly(int width, int height);

// A flat-coloured JPEG (decoding is lossy; a flat colour survives within a few steps).
std::vector<std::uint8_t> MakeJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                   bool grey = false, int quality = 90);

}  // namespace testsupport
