// Reading QR codes from the sample pictures: every code's text, and nothing from a frame
// without one; the further passes reach what the plain read misses.
#include <gtest/gtest.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/device/CameraFrame.h"
#include "platform/scanner/ReadQr.h"
#include "tests/platform/scanner/Samples.h"

namespace platform::scanner {
namespace {

using scannertest::Sample;

device::CameraFrame Load(const std::string& file) {
  auto frame = device::LoadCameraFrame(file);
  EXPECT_TRUE(frame) << frame.error();
  return frame ? *frame : device::CameraFrame{};
}

GreyView ViewOf(const device::CameraFrame& frame) {
  return {frame.grey ? frame.grey->data() : nullptr, frame.width, frame.height, frame.width};
}

std::string Path(const std::string& name) { return scannertest::SamplesDir() + "/" + name; }

class SamplePicture : public ::testing::TestWithParam<Sample> {};

TEST_P(SamplePicture, ReadsTheTextBesideItAndNothingElse) {
  const Sample& sample = GetParam();
  const device::CameraFrame frame = Load(sample.file);
  ASSERT_FALSE(frame.empty());
  const auto read = ReadQr(ViewOf(frame));
  if (sample.text.empty()) {
    EXPECT_FALSE(read) << "read \"" << read->text << "\" from a frame without a code";
    return;
  }
  ASSERT_TRUE(read) << "no code read from " << sample.file;
  EXPECT_EQ(read->text, sample.text);
  EXPECT_EQ(read->type, "QRCode");
  RecordProperty("pass", read->pass);
}

INSTANTIATE_TEST_SUITE_P(Samples, SamplePicture, ::testing::ValuesIn(scannertest::Samples()),
                         [](const auto& info) { return scannertest::TestName(info.param); });

// The plain read alone misses these; the pass named reads them.
TEST(ReadQr, FurtherPassesReadWhatThePlainReadMisses) {
  struct Case {
    const char* file;
    const char* pass;
  };
  for (const Case& c : {Case{"inverted.png", "inverted"}, Case{"mirrored.png", "mirrored"}}) {
    SCOPED_TRACE(c.file);
    const device::CameraFrame frame = Load(Path(c.file));
    ReadOptions plainOnly;
    plainOnly.passBudget = 0;
    EXPECT_FALSE(ReadQr(ViewOf(frame), plainOnly));
    const auto read = ReadQr(ViewOf(frame));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pass, c.pass);
    // A stop asked for before the read ends it after the plain pass.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(ReadQr(ViewOf(frame), {}, stop.get_token()));
  }
}

// With almost no budget, one further pass runs a read: the one the read starts at. Round
// the list, exactly one of them reads the inverted code.
TEST(ReadQr, TheFirstFurtherPassRunsWhateverTheBudget) {
  const device::CameraFrame frame = Load(Path("inverted.png"));
  std::vector<std::string> readBy;
  for (int first = 0; first < FurtherPassCount(); ++first) {
    ReadOptions options;
    options.passBudget = 0.01;
    options.firstFurtherPass = first + FurtherPassCount();  // counted round the list
    options.plainPass = false;
    if (const auto read = ReadQr(ViewOf(frame), options)) readBy.push_back(read->pass);
  }
  EXPECT_EQ(readBy, std::vector<std::string>{"inverted"});
}

// A view into the middle of a larger frame: rows a frame's width apart, not the view's.
TEST(ReadQr, ReadsThroughACroppedViewOfAFrame) {
  const device::CameraFrame frame = Load(Path("small-in-vga.png"));
  ASSERT_EQ(frame.width, 640);
  const GreyView whole = ViewOf(frame);
  const auto read = ReadQr(whole.Cropped(340, 220, 150, 150));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "WAYMARK-cairo-tower-3f9a1c");
  EXPECT_FALSE(ReadQr(whole.Cropped(0, 0, 320, 200)));
  EXPECT_FALSE(ReadQr(GreyView{}));
}

// Pictures of odd shapes go through every pass (the halved and doubled copies included) and
// read nothing, without reading past their rows.
TEST(ReadQr, OddlyShapedPicturesReadNothing) {
  struct Case {
    int width, height, stride;
  };
  for (const Case& c : {Case{1, 1, 1}, Case{1, 500, 1}, Case{500, 1, 500}, Case{65, 67, 65}, Case{129, 131, 200}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // A checkerboard of uneven squares: edges everywhere, finder patterns nowhere.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.stride) * c.height, 0);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        pixels[static_cast<std::size_t>(y) * c.stride + x] = ((x / 3 + y / 5) % 2) ? 230 : 20;
    EXPECT_FALSE(ReadQr(GreyView{pixels.data(), c.width, c.height, c.stride}));
  }
}

}  // namespace
}  // namespace platform::scanner
