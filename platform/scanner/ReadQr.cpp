#include "platform/scanner/ReadQr.h"

// Result::text() in UTF-8 rather than as a wide string.
#define ZX_USE_UTF8 1

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace platform::scanner {
namespace {

// A grey picture owned by a pass that changed the frame.
struct GreyCopy {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  GreyView View() const { return {pixels.data(), width, height, width}; }
};

ZXing::DecodeHints QrHints() {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  return hints;
}

std::optional<Barcode> Read(const GreyView& view, const ZXing::DecodeHints& hints, const char* pass) {
  if (view.empty()) return std::nullopt;
  const ZXing::ImageView image(view.data, view.width, view.height, ZXing::ImageFormat::Lum, view.Stride());
  // ZXing reports some broken symbols by throwing; for a scanner that is just no code.
  try {
    const ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid() || result.format() != ZXing::BarcodeFormat::QRCode) return std::nullopt;
    return Barcode{ZXing::ToString(result.format()), result.text(), pass};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Each output pixel the mean of a 2x2 block: noise halves, modules stay.
GreyCopy Halved(const GreyView& v) {
  GreyCopy out{v.width / 2, v.height / 2, {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  const int stride = v.Stride();
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* a = v.data + static_cast<std::ptrdiff_t>(2 * y) * stride;
    const std::uint8_t* b = a + stride;
    std::uint8_t* o = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x, a += 2, b += 2)
      o[x] = static_cast<std::uint8_t>((a[0] + a[1] + b[0] + b[1] + 2) / 4);
  }
  return out;
}

// Bilinear, twice the size: a code of one or two pixels a module gets enough to find its
// finder patterns.
GreyCopy Doubled(const GreyView& v) {
  GreyCopy out{v.width * 2, v.height * 2, {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  const int stride = v.Stride();
  for (int y = 0; y < out.height; ++y) {
    // Output pixel centres fall at a quarter and three quarters between input pixels.
    const int sy = std::max(0, (y - 1) / 2);
    const int sy1 = std::min(v.height - 1, sy + 1);
    const int wy = (y % 2 == 0) ? (y == 0 ? 0 : 3) : 1;  // weight of row sy1, in quarters
    const std::uint8_t* r0 = v.data + static_cast<std::ptrdiff_t>(sy) * stride;
    const std::uint8_t* r1 = v.data + static_cast<std::ptrdiff_t>(sy1) * stride;
    std::uint8_t* o = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) {
      const int sx = std::max(0, (x - 1) / 2);
      const int sx1 = std::min(v.width - 1, sx + 1);
      const int wx = (x % 2 == 0) ? (x == 0 ? 0 : 3) : 1;
      const int top = r0[sx] * (4 - wx) + r0[sx1] * wx;
      const int bottom = r1[sx] * (4 - wx) + r1[sx1] * wx;
      o[x] = static_cast<std::uint8_t>((top * (4 - wy) + bottom * wy + 8) / 16);
    }
  }
  return out;
}

// The darkest and brightest percent moved to black and white. Nullopt when the picture
// already spans nearly the whole range, so the pass would see the same picture again.
std::optional<GreyCopy> Stretched(const GreyView& v) {
  std::array<std::size_t, 256> histogram{};
  const int stride = v.Stride();
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < v.width; ++x) ++histogram[row[x]];
  }
  const std::size_t total = static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height);
  const std::size_t cut = total / 100;
  int low = 0;
  for (std::size_t seen = 0; low < 255 && (seen += histogram[low]) <= cut;) ++low;
  int high = 255;
  for (std::size_t seen = 0; high > 0 && (seen += histogram[high]) <= cut;) --high;
  if (high - low < 8 || (low < 24 && high > 231)) return std::nullopt;
  std::array<std::uint8_t, 256> map{};
  for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint8_t>(std::clamp((i - low) * 255 / (high - low), 0, 255));
  GreyCopy out{v.width, v.height, {}};
  out.pixels.resize(total);
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.data + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* o = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * v.width;
    for (int x = 0; x < v.width; ++x) o[x] = map[row[x]];
  }
  return out;
}

GreyCopy Inverted(const GreyView& v) {
  GreyCopy out{v.width, v.height, {}};
  out.pixels.resize(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height));
  const int stride = v.Stride();
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.data + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* o = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * v.width;
    for (int x = 0; x < v.width; ++x) o[x] = static_cast<std::uint8_t>(255 - row[x]);
  }
  return out;
}

// A code seen through a mirror (a front camera's picture, a code printed on film).
GreyCopy Mirrored(const GreyView& v) {
  GreyCopy out{v.width, v.height, {}};
  out.pixels.resize(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height));
  const int stride = v.Stride();
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* row = v.data + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* o = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * v.width;
    std::reverse_copy(row, row + v.width, o);
  }
  return out;
}

// The further passes, cheapest and most often useful first, each with its cost in pictures'
// worth of pixels.
struct Pass {
  const char* name;
  double cost;
  std::optional<Barcode> (*read)(const GreyView&);
};

ZXing::DecodeHints Exact() {
  ZXing::DecodeHints hints = QrHints();
  hints.setTryDownscale(false);  // the copies are sized on purpose
  return hints;
}

const std::array<Pass, 6> kPasses = {{
    {"histogram", 1,
     [](const GreyView& v) {
       ZXing::DecodeHints hints = QrHints();
       hints.setBinarizer(ZXing::Binarizer::GlobalHistogram);
       return Read(v, hints, "histogram");
     }},
    {"half", 0.25,
     [](const GreyView& v) -> std::optional<Barcode> {
       if (v.width < 64 || v.height < 64) return std::nullopt;
       const GreyCopy half = Halved(v);
       return Read(half.View(), Exact(), "half");
     }},
    {"stretched", 1,
     [](const GreyView& v) -> std::optional<Barcode> {
       const auto stretched = Stretched(v);
       if (!stretched) return std::nullopt;
       return Read(stretched->View(), QrHints(), "stretched");
     }},
    {"inverted", 1,
     [](const GreyView& v) {
       const GreyCopy inverted = Inverted(v);
       return Read(inverted.View(), QrHints(), "inverted");
     }},
    {"mirrored", 1,
     [](const GreyView& v) {
       const GreyCopy mirrored = Mirrored(v);
       return Read(mirrored.View(), QrHints(), "mirrored");
     }},
    {"doubled", 4,
     [](const GreyView& v) {
       const GreyCopy doubled = Doubled(v);
       return Read(doubled.View(), Exact(), "doubled");
     }},
}};

}  // namespace

int FurtherPassCount() { return static_cast<int>(kPasses.size()); }

std::optional<Barcode> ReadQr(const GreyView& view, const ReadOptions& options, std::stop_token stop) {
  if (view.empty()) return std::nullopt;
  if (options.plainPass) {
    if (auto read = Read(view, QrHints(), "plain")) return read;
  }
  // The first further pass always runs when there is any budget; the ones after it only
  // while their cost fits in what is left.
  double budget = options.passBudget;
  const int count = FurtherPassCount();
  const int first = ((options.firstFurtherPass % count) + count) % count;
  for (int i = 0; i < count && budget > 0; ++i) {
    const Pass& pass = kPasses[static_cast<std::size_t>((first + i) % count)];
    if (stop.stop_requested()) return std::nullopt;
    if (i > 0 && pass.cost > budget) continue;
    budget -= pass.cost;
    if (auto read = pass.read(view)) return read;
  }
  return std::nullopt;
}

}  // namespace platform::scanner
