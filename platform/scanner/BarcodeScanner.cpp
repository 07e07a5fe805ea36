#include "platform/scanner/BarcodeScanner.h"

#include <chrono>
#include <utility>

#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace platform::scanner {

BarcodeScanner::BarcodeScanner(ScannerSettings settings) : settings_(settings) {}

BarcodeScanner::~BarcodeScanner() {
  decode_.Cancel();
  if (source_) source_->Stop();
}

double BarcodeScanner::Now() const {
  // Frames are paced by the engine's real time, so a test's stepped clock steps the camera.
  if (Engine::HasCurrent()) return Engine::Current().clock().RealtimeSinceStartup();
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BarcodeScanner::StartCamera() {
  if (source_) source_->Stop();
  source_.reset();
  cameraError_.clear();
  auto opened = device::Device::Current().camera.Open();
  if (!opened) {
    cameraError_ = opened.error();
    return;
  }
  source_ = std::move(*opened);
  mirrored_ = source_->Mirrored();
  source_->Start(Now());
}

Vec3 BarcodeScanner::CameraRotationAngles() const { return {0, 0, 0}; }

Vec3 BarcodeScanner::CameraScale() const { return {mirrored_ ? -1.0F : 1.0F, 1, 1}; }

void BarcodeScanner::Scan(ResultCallback onResult) {
  onResult_ = std::move(onResult);
  scanning_ = true;
  frameDecoded_ = false;  // a new scan looks at the picture in view, even a still one
  decodesOfFrame_ = 0;
}

void BarcodeScanner::Stop() {
  scanning_ = false;
  onResult_ = nullptr;
  decode_.Cancel();
}

void BarcodeScanner::Update() {
  const double now = Now();
  if (source_) {
    device::CameraReading reading = source_->Poll(now);
    if (reading.status == device::CameraStatus::Failed) {
      cameraError_ = reading.error.empty() ? std::string("the camera stopped") : reading.error;
      source_->Stop();
      source_.reset();
    } else if (reading.newFrame) {
      frame_ = std::move(*reading.newFrame);
      frameDecoded_ = false;
      decodesOfFrame_ = 0;
      if (!readyRaised_) {
        readyRaised_ = true;
        ready_.Invoke();
      }
    }
  }
  if (decode_.IsDone()) {
    const std::optional<Barcode> read = decode_.Take();
    // Nothing read, and the picture has not changed: the passes it has not had come next.
    if (!read && settings_.read.passBudget > 0 && decodesOfFrame_ > 0 && decodesOfFrame_ < FurtherPassCount())
      frameDecoded_ = false;
    if (read && scanning_ && onResult_) {
      // The callback may stop the scan or start another, which replaces onResult_.
      const ResultCallback callback = onResult_;
      callback(read->type, read->text);
    }
  }
  if (scanning_ && !decode_.Valid() && !frameDecoded_ && !frame_.empty() &&
      now - lastDecodeStart_ >= settings_.minSecondsBetweenDecodes)
    StartDecode(now);
}

void BarcodeScanner::StartDecode(double now) {
  ReadOptions options = settings_.read;
  options.plainPass = decodesOfFrame_ == 0;
  options.firstFurtherPass = nextFurtherPass_;
  nextFurtherPass_ = (nextFurtherPass_ + 1) % FurtherPassCount();
  ++decodesOfFrame_;
  frameDecoded_ = true;
  lastDecodeStart_ = now;
  // The work owns its share of the grey plane, so the next frame may replace frame_ at once.
  decode_ = Task<std::optional<Barcode>>::Start([grey = frame_.grey, width = frame_.width, height = frame_.height,
                                                 options](std::stop_token stop) -> std::optional<Barcode> {
    return ReadQr(GreyView{grey->data(), width, height, width}, options, std::move(stop));
  });
}

}  // namespace platform::scanner
