/*
 * Keeps an error text, a ready event and a scan callback behind the scanner's calls; starting,
 * updating and stopping change none of them.
 */
#pragma once
// TEMPORARY stand-in with the agreed surface; replaced by the real scanner at merge.
#include <functional>
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Vector.h"

namespace platform::scanner {
struct ScannerSettings {};
class BarcodeScanner {
 public:
  explicit BarcodeScanner(ScannerSettings settings = {}) { (void)settings; }
  void StartCamera() {}
  const std::string& CameraError() const { return error_; }
  // Handed out by reference, so listeners attach to the scanner's own event, which ends with the
  // scanner.
  platform::Event<>& OnReady() { return ready_; }
  platform::Vec3 CameraRotationAngles() const { return {}; }
  platform::Vec3 CameraScale() const { return {1, 1, 1}; }
  platform::TexturePtr CameraTexture() const { return {}; }
  // A second call replaces the callback of the first.
  void Scan(std::function<void(const std::string& type, const std::string& text)> onResult) { cb_ = std::move(onResult); }
  void Stop() {}
  void Update() {}

 private:
  std::string error_;
  platform::Event<> ready_;
  std::function<void(const std::string&, const std::string&)> cb_;
};
}  // namespace platform::scanner
