// The QR scanner on the same frames as bare ZXing-cpp (one ReadBarcode, QR only) and zbar:
// time per frame at 640x480 and 1280x720, with a code and without (the usual camera frame),
// the readers taking turns on each frame, both for a scanner's frame (the plain read and its
// share of further passes) and for every pass at once (ReadQr's default, as `waymark scan`
// reads); how many degraded frames each reads (and how many it reads wrong); and the main
// loop's longest frame while a BarcodeScanner scans a folder camera.
// Goals: within 1.2x of bare ZXing on frames it reads, 4x faster than zbar, more degraded
// frames read than either, longest frame below 16 ms.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/scanner/ZbarReader.h"
#include "bench/support/Figures.h"
#include "platform/device/CameraFrame.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/scanner/BarcodeScanner.h"
#include "platform/scanner/ReadQr.h"
#include "platform/scanner/ScannerSettings.h"

namespace {

namespace fs = std::filesystem;
using platform::scanner::GreyView;

struct Grey {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  GreyView View() const { return {pixels.data(), width, height, width}; }
};

struct Frame {
  std::string name;
  Grey grey;
  std::string text;  // empty: no code in it
};

const std::string kSamples = WM_SCANNER_SAMPLES;

Grey Load(const std::string& file) {
  auto frame = platform::device::LoadCameraFrame(file);
  if (!frame) return {};
  return {frame->width, frame->height, *frame->grey};
}

std::string Text(const std::string& name) {
  std::ifstream in(kSamples + "/" + name + ".txt");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scene behind the code: a lit gradient, a few objects and sensor noise.
Grey Background(int width, int height, unsigned seed) {
  Grey g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 6);
  std::uniform_int_distribution<int> pos(0, std::max(width, height));
  struct Box {
    int x, y, w, h, shade;
  };
  std::vector<Box> boxes;
  for (int i = 0; i < 12; ++i)
    boxes.push_back(
        {pos(rng) % width, pos(rng) % height, 20 + pos(rng) % 200, 10 + pos(rng) % 120, 40 + pos(rng) % 180});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 90 + 80.0 * x / width + 40.0 * y / height;
      for (const Box& b : boxes)
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) v = b.shade;
      g.at(x, y) = static_cast<std::uint8_t>(std::clamp(v + noise(rng), 0.0, 255.0));
    }
  return g;
}

void Paste(const Grey& code, Grey& into, int left, int top) {
  for (int y = 0; y < code.height && top + y < into.height; ++y)
    for (int x = 0; x < code.width && left + x < into.width; ++x) into.at(left + x, top + y) = code.at(x, y);
}

Grey Centred(const Grey& code, int width, int height, unsigned seed) {
  Grey frame = Background(width, height, seed);
  Paste(code, frame, (width - code.width) / 2, (height - code.height) / 2);
  return frame;
}

// Area average down by `factor` (>= 1, fractional allowed).
Grey Shrunk(const Grey& g, double factor) {
  Grey out{static_cast<int>(g.width / factor), static_cast<int>(g.height / factor), {}};
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const int x0 = static_cast<int>(x * factor), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * factor));
      const int y0 = static_cast<int>(y * factor), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * factor));
      int sum = 0, n = 0;
      for (int yy = y0; yy < y1 && yy < g.height; ++yy)
        for (int xx = x0; xx < x1 && xx < g.width; ++xx) sum += g.at(xx, yy), ++n;
      out.at(x, y) = static_cast<std::uint8_t>(sum / std::max(n, 1));
    }
  return out;
}

Grey Blurred(Grey g, int radius) {
  for (int pass = 0; pass < 2; ++pass) {
    Grey src = g;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        int sum = 0, n = 0;
        for (int d = -radius; d <= radius; ++d) {
          const int xx = pass == 0 ? std::clamp(x + d, 0, g.width - 1) : x;
          const int yy = pass == 1 ? std::clamp(y + d, 0, g.height - 1) : y;
          sum += src.at(xx, yy), ++n;
        }
        g.at(x, y) = static_cast<std::uint8_t>(sum / n);
      }
  }
  return g;
}

Grey Mapped(Grey g, const std::function<double(double)>& f) {
  for (auto& p : g.pixels) p = static_cast<std::uint8_t>(std::clamp(f(p), 0.0, 255.0));
  return g;
}

Grey Noisy(Grey g, double sigma, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, sigma);
  for (auto& p : g.pixels) p = static_cast<std::uint8_t>(std::clamp(p + noise(rng), 0.0, 255.0));
  return g;
}

Grey Mirrored(Grey g) {
  for (int y = 0; y < g.height; ++y)
    std::reverse(g.pixels.begin() + static_cast<std::ptrdiff_t>(y) * g.width,
                 g.pixels.begin() + static_cast<std::ptrdiff_t>(y + 1) * g.width);
  return g;
}

// The committed degraded samples, and harder ones made here from the clean codes: dark, flat,
// very noisy, tiny, inverted and mirrored, alone and mixed, some inside a camera frame.
std::vector<Frame> DegradedSet() {
  std::vector<Frame> set;
  for (const auto& entry : fs::directory_iterator(kSamples)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".png" && p.extension() != ".jpg") continue;
    const std::string name = p.stem().string();
    const std::string text = Text(name);
    if (text.empty() || name.rfind("clean", 0) == 0 || name == "server-clean") continue;
    set.push_back({name, Load(p.string()), text});
  }
  unsigned seed = 1;
  for (const char* base : {"clean", "clean-long", "clean-url", "server-clean"}) {
    const Grey code = Load(kSamples + "/" + base + ".png");
    const std::string text = Text(base);
    const auto add = [&](const std::string& what, Grey g) {
      set.push_back({std::string(base) + "/" + what, std::move(g), text});
    };
    add("dark-4%", Mapped(code, [](double v) { return v * 0.04; }));
    add("dark-noisy", Noisy(Mapped(code, [](double v) { return v * 0.07; }), 2, ++seed));
    add("flat-5%", Mapped(code, [](double v) { return 122 + v * 0.05; }));
    add("flat-noisy", Noisy(Mapped(code, [](double v) { return 115 + v * 0.1; }), 6, ++seed));
    add("noise-70", Noisy(code, 70, ++seed));
    add("noise-90", Noisy(code, 90, ++seed));
    add("tiny", Shrunk(code, code.width / 45.0));
    add("tiny-in-vga", Centred(Shrunk(code, code.width / 50.0), 640, 480, ++seed));
    add("inverted-noisy", Noisy(Mapped(code, [](double v) { return 255 - v; }), 30, ++seed));
    add("mirrored-blurred", Blurred(Mirrored(code), 2));
    add("blur-3", Blurred(code, 3));
    add("dark-in-720p", Centred(Mapped(code, [](double v) { return 20 + v * 0.08; }), 1280, 720, ++seed));
  }
  return set;
}

std::optional<std::string> BareZxing(const GreyView& v) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result r =
      ZXing::ReadBarcode(ZXing::ImageView(v.data, v.width, v.height, ZXing::ImageFormat::Lum, v.Stride()), hints);
  if (!r.isValid()) return std::nullopt;
  return r.text();
}

std::optional<std::string> Pipeline(const GreyView& v) {
  auto read = platform::scanner::ReadQr(v);
  if (!read) return std::nullopt;
  return read->text;
}

using Reader = std::function<std::optional<std::string>(const Grey&)>;

Reader OursReader() {
  return [](const Grey& g) { return Pipeline(g.View()); };
}
// What the scanner spends on one camera frame: the plain read and its per-frame budget of
// further passes, starting one pass further on each frame.
Reader ScannerFrameReader() {
  auto next = std::make_shared<int>(0);
  return [next](const Grey& g) -> std::optional<std::string> {
    platform::scanner::ReadOptions options = platform::scanner::ScannerSettings{}.read;
    options.firstFurtherPass = (*next)++;
    auto read = platform::scanner::ReadQr(g.View(), options);
    if (!read) return std::nullopt;
    return read->text;
  };
}
Reader BareReader() {
  return [](const Grey& g) { return BareZxing(g.View()); };
}
Reader ZbarReaderFn() {
  auto zbar = std::make_shared<scannerbench::ZbarReader>();
  return [zbar](const Grey& g) { return zbar->Read(g.pixels.data(), g.width, g.height); };
}

struct Named {
  std::string name;
  Reader reader;
};

// The call a quarter of the way up from the fastest. Other work on a shared machine slows a
// good share of the calls by up to a third, and the share changes from second to second: the
// median falls in the slowed calls or in the others by chance, the lower quartile stays with
// the calls nothing slowed unless most of them were.
double LowerQuartile(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  const auto quartile = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4);
  std::nth_element(values.begin(), quartile, values.end());
  return *quartile;
}

// Every reader on one frame, in rounds: each reads it once a round, in an order shuffled each
// round (a reader that always came after zbar would always start with caches zbar had filled),
// each call timed on its own. On a shared machine the load comes and goes within seconds;
// timed one after the other, a reader and its anchor would each get a different share of it,
// and their ratio would measure the machine rather than the readers. Here every reader meets
// the same load. A scanner's frames differ on purpose: its further passes take turns over
// FurtherPassCount() frames. So the calls are grouped by their round's place in that cycle,
// and a reader's time is the mean over the cycle of each place's lower quartile: what a frame
// costs on average, without the calls the machine slowed.
// Counters: "<reader>_ms", that time, and "<reader>_read", whether every call read the
// frame's text (an empty text: whether none read anything).
void RoundsOnFrame(benchmark::State& state, const Grey* frame, const std::string* text,
                   const std::vector<Named>* readers) {
  using Clock = std::chrono::steady_clock;
  const std::size_t count = readers->size();
  const auto cycle = static_cast<std::size_t>(platform::scanner::FurtherPassCount());
  // times[reader][place in the cycle]
  std::vector<std::vector<std::vector<double>>> times(count, std::vector<std::vector<double>>(cycle));
  std::vector<bool> right(count, true);
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 rng(1);
  std::size_t round = 0;
  for (auto _ : state) {
    std::shuffle(order.begin(), order.end(), rng);
    for (const std::size_t r : order) {
      const auto start = Clock::now();
      const std::optional<std::string> read = (*readers)[r].reader(*frame);
      times[r][round % cycle].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      benchmark::DoNotOptimize(read);
      if (text->empty() ? read.has_value() : read != *text) right[r] = false;
    }
    ++round;
  }
  for (std::size_t r = 0; r < count; ++r) {
    double sum = 0;
    for (const std::vector<double>& place : times[r]) sum += LowerQuartile(place);
    state.counters[(*readers)[r].name + "_ms"] = sum / static_cast<double>(cycle);
    state.counters[(*readers)[r].name + "_read"] = right[r] ? 1 : 0;
  }
}

// Each reader over the whole degraded set, once.
void CountDegraded(benchmark::State& state, const std::vector<Frame>* set, Reader read) {
  int good = 0, wrong = 0;
  for (auto _ : state) {
    good = wrong = 0;
    for (const Frame& f : *set) {
      const auto text = read(f.grey);
      if (text && *text == f.text) ++good;
      if (text && *text != f.text) ++wrong;
    }
  }
  state.counters["frames"] = static_cast<double>(set->size());
  state.counters["read"] = good;
  state.counters["wrong"] = wrong;
}

// Which of the pipeline's passes read the degraded frames.
void PipelinePasses(benchmark::State& state, const std::vector<Frame>* set) {
  std::map<std::string, int> byPass;
  for (auto _ : state) {
    byPass.clear();
    for (const Frame& f : *set) {
      const auto read = platform::scanner::ReadQr(f.grey.View());
      if (read && read->text == f.text) ++byPass[read->pass];
    }
  }
  for (const auto& [pass, count] : byPass) state.counters[pass] = count;
}

class ScannerHost : public platform::Component {
 public:
  std::unique_ptr<platform::scanner::BarcodeScanner> scanner = std::make_unique<platform::scanner::BarcodeScanner>();
  void Update() override { scanner->Update(); }
};

// An engine at 60 frames a second on the wall clock, a scanner scanning a folder camera at 30
// pictures a second (every sample, codes and empty frames), a read rescanned at once.
void MainLoopWhileScanning(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double longest = 0, total = 0, p99 = 0;
  std::size_t frames = 0;
  int reads = 0;
  for (auto _ : state) {
    platform::device::Device::Reset();
    platform::device::Device::Current().camera.SetSetting("folder:" + kSamples + "@30");
    platform::Engine engine;
    auto* host = engine.CreateGameObject("Scanner")->AddComponent<ScannerHost>();
    host->scanner->StartCamera();
    reads = 0;
    host->scanner->Scan([&reads](const std::string&, const std::string&) { ++reads; });
    std::vector<double> times;
    const auto end = Clock::now() + std::chrono::seconds(static_cast<int>(state.range(0)));
    auto next = Clock::now();
    while (Clock::now() < end) {
      const auto start = Clock::now();
      engine.Tick(1.0 / 60);
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    std::sort(times.begin(), times.end());
    frames = times.size();
    longest = times.back();
    p99 = times[times.size() * 99 / 100];
    total = 0;
    for (double t : times) total += t;
    host->scanner.reset();
    platform::device::Device::Reset();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["longest_ms"] = longest;
  state.counters["p99_ms"] = p99;
  state.counters["mean_ms"] = total / static_cast<double>(std::max<std::size_t>(frames, 1));
  state.counters["reads"] = reads;
}

}  // namespace

int main(int argc, char** argv) {
  // The frames live for the whole run; every reader sees the same ones.
  static const Grey code640 = Load(kSamples + "/clean.png");
  static const Grey code720 = Load(kSamples + "/clean-long.png");
  static const std::string text640 = Text("clean");
  static const std::string text720 = Text("clean-long");
  static const std::string none;
  static const Grey vgaCode = Centred(code640, 640, 480, 7);
  static const Grey vgaEmpty = Background(640, 480, 7);
  static const Grey hdCode = Centred(code720, 1280, 720, 9);
  static const Grey hdEmpty = Background(1280, 720, 9);
  static const std::vector<Frame> degraded = DegradedSet();

  static const std::vector<Named> readers = {{"scanner_frame", ScannerFrameReader()},
                                             {"all_passes", OursReader()},
                                             {"bare_zxing", BareReader()},
                                             {"zbar", ZbarReaderFn()}};
  struct Shot {
    const char* name;
    const Grey* frame;
    const std::string* text;
  };
  const std::vector<Shot> shots = {{"640x480/code", &vgaCode, &text640},
                                   {"640x480/empty", &vgaEmpty, &none},
                                   {"1280x720/code", &hdCode, &text720},
                                   {"1280x720/empty", &hdEmpty, &none}};
  // Whole cycles of the scanner's further passes, eight calls of each place in a full run.
  const int rounds = platform::scanner::FurtherPassCount() * (bench::Smoke() ? 1 : 8);
  for (const Shot& s : shots)
    benchmark::RegisterBenchmark((std::string("Frame/") + s.name).c_str(), RoundsOnFrame, s.frame, s.text, &readers)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(rounds);
  for (const Named& r : readers)
    benchmark::RegisterBenchmark((std::string("Degraded/") + r.name).c_str(), CountDegraded, &degraded, r.reader)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  benchmark::RegisterBenchmark("Degraded/pipeline_by_pass", PipelinePasses, &degraded)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("MainLoop/scanning_folder_camera", MainLoopWhileScanning)
      ->Arg(bench::Smoke() ? 1 : 5)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  const auto runs = bench::RunRegistered(argc, argv);

  using bench::Better;
  using bench::GoalOn;
  const auto shot = [&](const std::string& name) {
    return bench::Get(runs, "Frame/" + name + "/iterations:" + std::to_string(rounds));
  };
  for (const char* size : {"640x480", "1280x720"}) {
    const bench::Run code = shot(std::string(size) + "/code");
    // A time on a frame the scanner did not read would be judged as if it had read it.
    const double ours =
        bench::Counter(code, "scanner_frame_read") == 1 ? bench::Counter(code, "scanner_frame_ms") : std::nan("");
    bench::Report({std::string("scanner: ") + size + " frame with a code", ours, "bare ZXing-cpp, QR only",
                   bench::Counter(code, "bare_zxing_ms"), "ms", Better::Lower, GoalOn::Ratio, 1.2});
    bench::Report({std::string("scanner: ") + size + " frame with a code", ours, "zbar",
                   bench::Counter(code, "zbar_ms"), "ms", Better::Lower, GoalOn::Ratio, 0.25});
    const bench::Run empty = shot(std::string(size) + "/empty");
    bench::Report({std::string("scanner: ") + size + " frame without a code", bench::Counter(empty, "scanner_frame_ms"),
                   "zbar", bench::Counter(empty, "zbar_ms"), "ms", Better::Lower, GoalOn::None, 0});
  }
  const double allPasses = bench::Counter(bench::Get(runs, "Degraded/all_passes/iterations:1"), "read");
  for (const char* anchor : {"bare_zxing", "zbar"})
    bench::Report({"scanner: degraded frames read, every pass", allPasses,
                   std::string(anchor) == "zbar" ? "zbar" : "bare ZXing-cpp, QR only",
                   bench::Counter(bench::Get(runs, std::string("Degraded/") + anchor + "/iterations:1"), "read"),
                   "frames", Better::Higher, GoalOn::Ratio, 1.0001});
  bench::Report({"scanner: longest main-loop frame while scanning",
                 bench::Counter(bench::Get(runs, "MainLoop/scanning_folder_camera/" +
                                                     std::to_string(bench::Smoke() ? 1 : 5) + "/iterations:1"),
                                "longest_ms"),
                 "", 0, "ms", Better::Lower, GoalOn::Value, 16});
  return 0;
}
