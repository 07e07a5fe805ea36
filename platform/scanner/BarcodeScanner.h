#pragma once
// A QR scanner over the device's camera, stepped once a frame on the main thread. Frames come
// from Device::Current()'s camera source; while a scan runs, the newest frame is decoded off
// the main thread, one at a time (frames that arrive meanwhile replace each other), and a
// read is handed to the scan's callback from Update, on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/CameraFrame.h"
#include "platform/device/CameraSource.h"
#include "platform/engine/Event.h"
#include "platform/engine/Task.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector.h"
#include "platform/scanner/ScannerSettings.h"

namespace platform::scanner {

class BarcodeScanner {
 public:
  using ResultCallback = std::function<void(const std::string& type, const std::string& text)>;

  explicit BarcodeScanner(ScannerSettings settings = {});
  ~BarcodeScanner();  // stops the camera; an in-flight decode is dropped
  BarcodeScanner(const BarcodeScanner&) = delete;
  BarcodeScanner& operator=(const BarcodeScanner&) = delete;

  // Opens Device::Current()'s camera source. A camera that cannot be opened leaves the
  // reason in CameraError() and no picture; nothing is thrown.
  void StartCamera();
  // Empty while fine; else why there is no picture.
  const std::string& CameraError() const { return cameraError_; }
  // Raised once, from Update, when the first frame is there.
  Event<>& OnReady() { return ready_; }

  // How to show the picture: Euler degrees and scale for the element that shows it.
  Vec3 CameraRotationAngles() const;
  Vec3 CameraScale() const;
  // The live picture, replaced as frames come; null before the first.
  TexturePtr CameraTexture() const { return frame_.picture; }

  // Starts scanning the frames (the current one first); `onResult` gets each code read, in
  // Update, until Stop. A callback may call Stop, Scan or StartCamera.
  void Scan(ResultCallback onResult);
  // Ends the running scan: a decode in flight is dropped, so no result arrives after this.
  void Stop();

  // One step per frame on the main thread: takes a new frame, hands over a finished decode
  // and starts the next one.
  void Update();

 private:
  double Now() const;
  void StartDecode(double now);

  ScannerSettings settings_;
  std::unique_ptr<device::CameraSource> source_;
  bool mirrored_ = false;
  std::string cameraError_;
  Event<> ready_;
  bool readyRaised_ = false;
  device::CameraFrame frame_;  // the newest frame
  bool frameDecoded_ = false;  // whether the running scan is done looking at frame_
  int decodesOfFrame_ = 0;     // decodes of frame_ started by the running scan
  int nextFurtherPass_ = 0;    // where the next decode's further passes start
  bool scanning_ = false;
  ResultCallback onResult_;
  Task<std::optional<Barcode>> decode_;
  double lastDecodeStart_ = -1e300;
};

}  // namespace platform::scanner
