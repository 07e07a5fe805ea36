// Camera frames of any content through the QR reader and its further passes, then the read
// text (or the raw bytes) through the check-in's code clean-up. The first two bytes give the
// frame's width and height, kept small so each run stays quick; the rest are its pixels,
// repeated when there are fewer than the frame needs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/checkin/ContinuousDemo.h"
#include "platform/scanner/GreyView.h"
#include "platform/scanner/ReadQr.h"

namespace {

constexpr int kMaxSide = 160;

void CheckCleanCode(const std::string& text) {
  const std::string clean = app::ContinuousDemo::CleanCode(text);
  if (clean.find('\\') != std::string::npos || clean.find('/') != std::string::npos) abort();
  if (clean.size() > text.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int width = 1 + data[0] % kMaxSide;
  const int height = 1 + data[1] % kMaxSide;
  // Rows may be wider than the picture, as a crop of a camera frame's are.
  const int stride = width + (data[2] % 4 == 0 ? data[2] % 17 : 0);
  const uint8_t* pixels = data + 3;
  const size_t available = size - 3;
  std::vector<uint8_t> frame(static_cast<size_t>(stride) * height, 0);
  if (available > 0) {
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = pixels[i % available];
  }
  const platform::scanner::GreyView view{frame.data(), width, height, stride};
  const auto read = platform::scanner::ReadQr(view);
  if (read) CheckCleanCode(read->text);
  CheckCleanCode(std::string(reinterpret_cast<const char*>(pixels), std::min<size_t>(available, 4096)));
  return 0;
}
