// Loading real PNG and JPEG files written by the test, and files that are no pictures.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Base64.h"
#include "platform/gallery/ImageLoader.h"

namespace platform::gallery {
namespace {

// A picture whose left half is red and right half blue, with a green top row.
Texture Pattern(int width, int height) {
  Texture t;
  t.width = width;
  t.height = height;
  t.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The green row marks the top, so a picture loaded upside down would not compare equal.
      if (y == 0) {
        t.rgba.insert(t.rgba.end(), {0, 255, 0, 255});
      } else if (x < width / 2) {
        t.rgba.insert(t.rgba.end(), {255, 0, 0, 255});
      } else {
        t.rgba.insert(t.rgba.end(), {0, 0, 255, 255});
      }
    }
  }
  return t;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Compresses the texture in memory with libjpeg and writes the result to path. JPEG has no alpha,
// so only the first three bytes of each pixel are used.
void WriteJpeg(const std::filesystem::path& path, const Texture& texture) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager has to be set before jpeg_create_compress, which already reports its errors
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates one itself and grows it as needed. buffer and size hold
  // the final result only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(texture.width);
  info.image_height = static_cast<JDIMENSION>(texture.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Reads in_color_space to choose its defaults, so it comes after the colour space is set and
  // before the quality, which it would otherwise reset.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(texture.width) * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source = texture.rgba.data() + static_cast<std::size_t>(info.next_scanline) * texture.width * 4;
    for (int x = 0; x < texture.width; ++x) {
      row[x * 3] = source[x * 4];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 2];
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  WriteBytes(path, std::vector<std::uint8_t>(buffer, buffer + size));
  // The buffer belongs to the caller and came from malloc; jpeg_destroy_compress does not release
  // it.
  std::free(buffer);
}

// The pixel at (x, y) as four bytes.
std::vector<int> PixelAt(const Texture& t, int x, int y) {
  const std::uint8_t* p = t.rgba.data() + (static_cast<std::size_t>(y) * t.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance) {
  // ASSERT returns from this helper only, which keeps the loop from indexing past a shorter
  // vector; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

class ImageLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-gallery-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real folder name only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string WritePng(const std::string& name, const Texture& texture) {
    const auto path = dir_ / name;
    WriteBytes(path, EncodePng(texture).value());
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(ImageLoaderTest, PngWithinTheBoundLoadsPixelExact) {
  const Texture original = Pattern(40, 30);
  const std::string path = WritePng("photo.png", original);
  Result<Texture> loaded = ImageLoader::LoadImageAtPath(path, 512);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 40);
  EXPECT_EQ(loaded->height, 30);
  // PNG is lossless and 40x30 lies under the bound, so the bytes must match exactly.
  EXPECT_EQ(loaded->rgba, original.rgba);
}

TEST_F(ImageLoaderTest, JpegLoadsWithItsColours) {
  const auto path = dir_ / "photo.jpg";
  WriteJpeg(path, Pattern(64, 48));
  Result<Texture> loaded = ImageLoader::LoadImageAtPath(path.string(), 0);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 64);
  EXPECT_EQ(loaded->height, 48);
  // Both samples lie well inside their half, away from the colour edge at x = 32 and the green
  // row, where lossy compression mixes colours. The tolerance of 12 covers what loss remains.
  ExpectNear(PixelAt(*loaded, 8, 30), {255, 0, 0, 255}, 12);
  ExpectNear(PixelAt(*loaded, 56, 30), {0, 0, 255, 255}, 12);
}

struct BoundCase {
  const char* name;
  int width, height, maxSize;
  int expectedWidth, expectedHeight;
  bool jpeg;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BoundedLoadTest : public ImageLoaderTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(BoundedLoadTest, LargerSideIsAtMostMaxSizeWithAspectKept) {
  const auto& c = GetParam();
  const Texture original = Pattern(c.width, c.height);
  std::string path;
  if (c.jpeg) {
    path = (dir_ / "large.jpg").string();
    WriteJpeg(path, original);
  } else {
    path = WritePng("large.png", original);
  }
  Result<Texture> loaded = ImageLoader::LoadImageAtPath(path, c.maxSize);
  ASSERT_TRUE(loaded) << loaded.error();
  const Texture& t = *loaded;
  EXPECT_EQ(t.width, c.expectedWidth);
  EXPECT_EQ(t.height, c.expectedHeight);
  EXPECT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width) * t.height * 4);
  // Rounding to whole pixels shifts the ratio a little, more so for small pictures. For 1000x333
  // in 256 it is 256 / 85 = 3.012 against 3.003, within 1 / 85 = 0.012.
  EXPECT_NEAR(static_cast<double>(t.width) / t.height, static_cast<double>(c.width) / c.height,
              1.0 / std::min(t.width, t.height));
  // The halves keep their colours after shrinking.
  ExpectNear(PixelAt(t, t.width / 4, t.height * 3 / 4), {255, 0, 0, 255}, 12);
  ExpectNear(PixelAt(t, t.width * 3 / 4, t.height * 3 / 4), {0, 0, 255, 255}, 12);
}

// The last argument names each case after its parameter. The JPEG case shows rounding to nearest:
// 2000 * 1024 / 3000 = 682.7 becomes 683.
INSTANTIATE_TEST_SUITE_P(Sizes, BoundedLoadTest,
                         ::testing::Values(BoundCase{"WidePng", 2400, 1200, 512, 512, 256, false},
                                           BoundCase{"TallPng", 600, 1800, 300, 100, 300, false},
                                           BoundCase{"OddRatioPng", 1000, 333, 256, 256, 85, false},
                                           BoundCase{"LargeJpeg", 3000, 2000, 1024, 1024, 683, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
  const char* name;
  // A function rather than the bytes themselves, so the content is built when the test runs and
  // not while the cases are being registered.
  std::vector<std::uint8_t> (*bytes)();
};

std::vector<std::uint8_t> TextBytes() {
  const std::string text = "this is a note, not a picture\n";
  return {text.begin(), text.end()};
}
// Half the file still starts as a proper PNG but lacks at least its closing chunk.
std::vector<std::uint8_t> TruncatedPng() {
  auto png = EncodePng(Pattern(64, 64)).value();
  png.resize(png.size() / 2);
  return png;
}
std::vector<std::uint8_t> PngSignatureOnly() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }
std::vector<std::uint8_t> CorruptPngData() {
  auto png = EncodePng(Pattern(64, 64)).value();
  // The first 33 bytes are the signature and the header chunk, and the last 12 the end chunk.
  // Leaving both ends alone puts the damage in between, so the file fails on its data and not on
  // its signature.
  for (std::size_t i = 40; i < png.size() - 12; ++i) png[i] ^= 0x5a;
  return png;
}
std::vector<std::uint8_t> Empty() { return {}; }

class BrokenFileTest : public ImageLoaderTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, FailsWithTheLoadError) {
  const auto path = (dir_ / "picked.png").string();
  WriteBytes(path, GetParam().bytes());
  Result<Texture> loaded = ImageLoader::LoadImageAtPath(path, 512);
  EXPECT_FALSE(loaded);
  // rfind with position 0 can match only at the very start, so this is a prefix test; the reason
  // after the colon is left open.
  EXPECT_EQ(loaded.error().rfind("Couldn't load texture from " + path + ": ", 0), 0u) << loaded.error();
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         ::testing::Values(BrokenCase{"TextRenamedPng", TextBytes},
                                           BrokenCase{"TruncatedPng", TruncatedPng},
                                           BrokenCase{"SignatureOnly", PngSignatureOnly},
                                           BrokenCase{"CorruptData", CorruptPngData}, BrokenCase{"Empty", Empty}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageLoaderTest, TruncatedJpegMissingFileFolderAndFifoFail) {
  const auto jpeg = dir_ / "cut.jpg";
  WriteJpeg(jpeg, Pattern(64, 64));
  // 200 bytes keep the start that marks a JPEG and lose the rest of the picture.
  std::filesystem::resize_file(jpeg, 200);
  const auto fifo = dir_ / "fifo.png";
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
  // load has to fail on it instead of waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder.png");
  for (const std::string& path :
       {jpeg.string(), (dir_ / "missing.png").string(), (dir_ / "folder.png").string(), fifo.string(), std::string()}) {
    Result<Texture> loaded = ImageLoader::LoadImageAtPath(path, 512);
    EXPECT_FALSE(loaded) << path;
    EXPECT_EQ(loaded.error().rfind("Couldn't load texture from " + path + ": ", 0), 0u) << loaded.error();
  }
}

TEST_F(ImageLoaderTest, AsyncLoadIsPolledThenTaken) {
  const std::string path = WritePng("photo.png", Pattern(800, 600));
  platform::Task<Result<Texture>> pending = ImageLoader::LoadImageAtPathAsync(path, 200);
  ASSERT_TRUE(pending.Valid());
  // The deadline turns a load that never ends into a failed assertion below.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pending.IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(pending.IsDone());
  // Two layers are unpacked here: Take() hands over the finished Result and empties the task, and
  // the Result then tells whether the load worked.
  Result<Texture> loaded = pending.Take();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->width, 200);
  EXPECT_EQ(loaded->height, 150);
  EXPECT_FALSE(pending.Valid());
}

TEST_F(ImageLoaderTest, AsyncFailureAndDroppedHandles) {
  const auto path = (dir_ / "note.png").string();
  WriteBytes(path, TextBytes());
  auto failing = ImageLoader::LoadImageAtPathAsync(path, 64);
  failing.Wait();
  EXPECT_EQ(failing.Take().error(), "Couldn't load texture from " + path + ": not a PNG or JPEG picture");
  // Handles dropped before their load ends let it finish on its own; the loads still
  // running read only what they were given.
  const std::string photo = WritePng("photo.png", Pattern(400, 300));
  // The discarded handle is destroyed at the end of the statement, so each load loses its handle
  // right after starting.
  for (int i = 0; i < 8; ++i) (void)ImageLoader::LoadImageAtPathAsync(photo, 100);
  auto moved = ImageLoader::LoadImageAtPathAsync(photo, 100);
  // Assigning over the handle drops the load bounded to 100. A width of 50 below proves that the
  // second load's result is the one taken.
  moved = ImageLoader::LoadImageAtPathAsync(photo, 50);
  moved.Wait();
  EXPECT_EQ(moved.Take()->width, 50);
}

// Load, readable copy, PNG, Base64: the chain the profile photo goes through.
TEST_F(ImageLoaderTest, BoundedPictureEncodesAsPngAndBase64) {
  const std::string path = WritePng("photo.png", Pattern(1200, 900));
  Result<Texture> loaded = ImageLoader::LoadImageAtPath(path, 256);
  ASSERT_TRUE(loaded) << loaded.error();
  Result<Texture> copy = ImageLoader::ReadableCopy(*loaded);
  ASSERT_TRUE(copy) << copy.error();
  const std::vector<std::uint8_t> png = EncodePng(*copy).value();
  Result<Texture> again = DecodeImage(png);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->width, 256);
  EXPECT_EQ(again->height, 192);
  // The encoder and decoder lose nothing, so the bytes survive the round trip unchanged.
  EXPECT_EQ(again->rgba, copy->rgba);
  const std::string base64 = Base64Encode(png);
  // The eight signature bytes fix the first ten characters. The eleventh also takes the top two
  // bits of the next byte, which are zero because the header chunk's length starts with a zero
  // byte.
  EXPECT_EQ(base64.rfind("iVBORw0KGgo", 0), 0u);
  EXPECT_EQ(base64.size(), (png.size() + 2) / 3 * 4);
}

TEST(ReadableCopyTest, RefusesIncompletePictures) {
  EXPECT_FALSE(ImageLoader::ReadableCopy(Texture{}));
  Texture torn;
  torn.width = 4;
  torn.height = 4;
  // A 4x4 picture needs 64 bytes, so 10 leave it incomplete although its width and height look
  // fine.
  torn.rgba.resize(10);
  EXPECT_FALSE(ImageLoader::ReadableCopy(torn));
  // resize fills only the added bytes with 7 and leaves the first ten at zero, so the comparison
  // below runs over mixed content.
  torn.rgba.resize(64, 7);
  ASSERT_TRUE(ImageLoader::ReadableCopy(torn));
  EXPECT_EQ(ImageLoader::ReadableCopy(torn)->rgba, torn.rgba);
}

}  // namespace
}  // namespace platform::gallery
