// The scanner over real camera sources, driven like the app drives it: a component steps it
// once a frame of an engine whose clock the test steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Engine.h"
#include "platform/scanner/BarcodeScanner.h"
#include "tests/platform/scanner/Samples.h"
#include "tests/support/EngineFrames.h"

namespace platform::scanner {
namespace {

namespace fs = std::filesystem;

struct Read {
  std::string type;
  std::string text;
  std::thread::id thread;
  bool inUpdate = false;
};

// Holds the scanner as the app's scanner screen does and steps it in its Update.
class ScannerHost : public Component {
 public:
  std::unique_ptr<BarcodeScanner> scanner = std::make_unique<BarcodeScanner>();
  bool inUpdate = false;
  void Update() override {
    inUpdate = true;
    scanner->Update();
    inUpdate = false;
  }
};

class BarcodeScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device::Device::Reset();
    std::string pattern = (fs::temp_directory_path() / "wm-scanner-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    host_ = engine_.CreateGameObject("Scanner")->AddComponent<ScannerHost>();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    device::Device::Reset();
  }

  BarcodeScanner& Scanner() { return *host_->scanner; }

  void UseCamera(const std::string& setting) { device::Device::Current().camera.SetSetting(setting); }

  // Frames of no time at all until `done`, bounded by the wall clock.
  bool Until(const std::function<bool()>& done, double seconds = 60) {
    return testsupport::RunFramesUntil(engine_, done, seconds, 0);
  }
  // Steps the clock by `dt` in one frame.
  void Step(double dt) { engine_.Tick(dt); }

  // Settled: nothing in flight after each of several frames in a row. A picture goes
  // through a frame per stage (its file load, its decodes — one for each further pass while
  // nothing is read — and the hand-over), and quick work may be done before the check sees
  // it, so that many quiet frames and a few more leave no stage unfinished.
  bool Settle() {
    int quiet = 0;
    const int stages = FurtherPassCount() + 4;
    return Until([&quiet, stages] {
      quiet = BackgroundWork::InFlight() == 0 ? quiet + 1 : 0;
      return quiet > stages;
    });
  }

  void ScanInto(std::vector<Read>& reads, bool stopAfterRead = false) {
    Scanner().Scan([this, &reads, stopAfterRead](const std::string& type, const std::string& text) {
      reads.push_back({type, text, std::this_thread::get_id(), host_->inUpdate});
      if (stopAfterRead) Scanner().Stop();
    });
  }

  std::string Copy(const std::string& sample, const std::string& as) {
    fs::copy_file(scannertest::SamplesDir() + "/" + sample, fs::path(dir_) / as);
    return (fs::path(dir_) / as).string();
  }

  Engine engine_;
  ScannerHost* host_ = nullptr;
  std::string dir_;
};

TEST_F(BarcodeScannerTest, HandsAReadOverInUpdateOnTheMainThreadAndNothingAfterStop) {
  Copy("clean.png", "a.png");
  Copy("clean-long.png", "b.png");
  UseCamera("folder:" + dir_ + "@30");
  int ready = 0;
  auto connection = Scanner().OnReady().Connect([&ready] { ++ready; });
  Scanner().StartCamera();
  ASSERT_TRUE(testsupport::RunFramesUntil(
      engine_, [&ready] { return ready > 0; }, 60));
  EXPECT_EQ(Scanner().CameraError(), "");
  ASSERT_NE(Scanner().CameraTexture(), nullptr);
  EXPECT_FALSE(Scanner().CameraTexture()->empty());

  std::vector<Read> reads;
  ScanInto(reads, /*stopAfterRead=*/true);
  ASSERT_TRUE(testsupport::RunFramesUntil(
      engine_, [&reads] { return !reads.empty(); }, 60));
  ASSERT_EQ(reads.size(), 1U);
  EXPECT_EQ(reads[0].type, "QRCode");
  EXPECT_TRUE(reads[0].text == "WAYMARK-cairo-tower-3f9a1c" ||
              reads[0].text == "WAYMARK-egyptian-museum-of-antiquities-tahrir-square-7d20e4b91c")
      << reads[0].text;
  EXPECT_EQ(reads[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(reads[0].inUpdate);

  // Stopped in its callback: the folder keeps playing, but nothing more is read.
  const auto before = Scanner().CameraTexture();
  testsupport::RunFramesUntil(
      engine_, [&] { return Scanner().CameraTexture() != before; }, 60, 1.0 / 30);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(reads.size(), 1U);

  // A stop while a decode is in flight drops it.
  std::vector<Read> late;
  ScanInto(late);
  Step(0);  // starts decoding the frame in view
  Scanner().Stop();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(late.empty());
  EXPECT_EQ(ready, 1) << "the ready notice comes once";
}

// Each decode tries a few further passes; a picture that stays gets the others in turn.
TEST_F(BarcodeScannerTest, AStillPictureGetsEveryPassInTurn) {
  for (const char* sample : {"inverted.png", "mirrored.png", "flat.png"}) {
    SCOPED_TRACE(sample);
    host_->scanner = std::make_unique<BarcodeScanner>();
    UseCamera("image:" + scannertest::SamplesDir() + "/" + sample);
    Scanner().StartCamera();
    std::vector<Read> reads;
    ScanInto(reads, /*stopAfterRead=*/true);
    ASSERT_TRUE(testsupport::RunFramesUntil(
        engine_, [&reads] { return !reads.empty(); }, 60));
    std::ifstream text(scannertest::SamplesDir() + "/" + fs::path(sample).replace_extension(".txt").string());
    EXPECT_EQ(reads[0].text, std::string(std::istreambuf_iterator<char>(text), {}));
  }
}

// The folder plays by the engine clock's real time: with the clock held, the picture stays.
TEST_F(BarcodeScannerTest, FolderFramesFollowTheEngineClock) {
  Copy("clean.png", "a.png");         // 222 pixels wide
  Copy("small-in-vga.png", "b.png");  // 640 wide
  UseCamera("folder:" + dir_ + "@2");
  Scanner().StartCamera();
  const auto width = [this] { return Scanner().CameraTexture() ? Scanner().CameraTexture()->width : 0; };
  ASSERT_TRUE(Until([&] { return width() > 0; }));
  const int first = width();
  EXPECT_NE(first, 640);
  Step(0.45);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(width(), first) << "half a frame time on, the first picture is still due";
  Step(0.1);
  ASSERT_TRUE(Until([&] { return width() == 640; }));
  Step(0.5);  // one second: the folder starts over
  ASSERT_TRUE(Until([&] { return width() == first; }));
}

// Every sample through a folder camera: each picture shown in turn, read once settled.
TEST_F(BarcodeScannerTest, ReadsEverySampleOfAFolderCamera) {
  const auto samples = scannertest::Samples();
  ASSERT_FALSE(samples.empty());
  UseCamera("folder:" + scannertest::SamplesDir() + "@1");
  Scanner().StartCamera();
  std::vector<Read> reads;
  ScanInto(reads);
  // Files play in name order, one a second; the sample list is in the same order.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i].name);
    if (i > 0) Step(1);
    ASSERT_TRUE(Settle());
    ASSERT_NE(Scanner().CameraTexture(), nullptr);
    const std::string read = reads.empty() ? std::string() : reads.back().text;
    EXPECT_EQ(read, samples[i].text);
    EXPECT_LE(reads.size(), 1U) << "one read a frame";
    reads.clear();
  }
  EXPECT_EQ(Scanner().CameraError(), "");
}

TEST_F(BarcodeScannerTest, UnopenableCamerasSayWhyAndShowNothing) {
  std::ofstream(dir_ + "/notes.txt") << "not a picture";
  std::ofstream(dir_ + "/broken.png") << "not a picture either";
  fs::create_directory(dir_ + "/empty");
  struct Case {
    std::string setting;
    std::string mentions;  // the error names what could not be used
  };
  const std::vector<Case> cases = {
      {"folder:/nonexistent/frames", "/nonexistent/frames"},
      {"folder:" + dir_ + "/empty", dir_ + "/empty"},
      {"image:/nonexistent/frame.png", "/nonexistent/frame.png"},
      {"image:" + dir_ + "/broken.png", "broken.png"},  // found out while decoding
      {"v4l2:/nonexistent/video7", "/nonexistent/video7"},
      {"v4l2:" + dir_ + "/notes.txt", "notes.txt"},  // not a device
      {"v4l2:/dev/null", "/dev/null"},               // a device, but no camera
      {"webcam:0", "webcam:0"},
      {"folder:" + dir_ + "@0", "frame rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    host_->scanner = std::make_unique<BarcodeScanner>();
    UseCamera(c.setting);
    int ready = 0;
    auto connection = Scanner().OnReady().Connect([&ready] { ++ready; });
    std::vector<Read> reads;
    Scanner().StartCamera();
    ScanInto(reads);
    ASSERT_TRUE(Until([this] { return !Scanner().CameraError().empty(); }));
    EXPECT_NE(Scanner().CameraError().find(c.mentions), std::string::npos) << Scanner().CameraError();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(Scanner().CameraTexture(), nullptr);
    EXPECT_TRUE(reads.empty());
  }
}

// The kernel's virtual camera, where the machine has it loaded (modprobe vivid).
std::string VividDevice() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev", ec)) {
    const std::string path = entry.path().string();
    if (path.rfind("/dev/video", 0) != 0) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) continue;
    v4l2_capability caps{};
    const bool vivid = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                       std::strcmp(reinterpret_cast<const char*>(caps.driver), "vivid") == 0 &&
                       ((caps.device_caps & V4L2_CAP_VIDEO_CAPTURE) != 0);
    ::close(fd);
    if (vivid) return path;
  }
  return {};
}

TEST_F(BarcodeScannerTest, ShowsTheFramesOfAV4l2Camera) {
  const std::string device = VividDevice();
  if (device.empty()) GTEST_SKIP() << "no vivid capture device under /dev/video* (load it with: modprobe vivid)";
  UseCamera("v4l2:" + device);
  int ready = 0;
  auto connection = Scanner().OnReady().Connect([&ready] { ++ready; });
  Scanner().StartCamera();
  ASSERT_TRUE(testsupport::RunFramesUntil(
      engine_, [&] { return ready > 0 || !Scanner().CameraError().empty(); }, 60));
  EXPECT_EQ(Scanner().CameraError(), "");
  ASSERT_NE(Scanner().CameraTexture(), nullptr);
  EXPECT_GT(Scanner().CameraTexture()->width, 0);
  const auto first = Scanner().CameraTexture();
  EXPECT_TRUE(testsupport::RunFramesUntil(
      engine_, [&] { return Scanner().CameraTexture() != first; }, 60))
      << "the picture is replaced as frames come";
}

}  // namespace
}  // namespace platform::scanner
