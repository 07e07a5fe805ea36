#pragma once
// The device's camera, as the setting names it:
//   v4l2:DEVICE[@WIDTHxHEIGHT]  a camera through V4L2 (default v4l2:/dev/video0, 640x480)
//   folder:DIR[@FPS]            the folder's PNG and JPEG files in name order, looping (10 FPS)
//   image:FILE                  one picture, as a still camera
// Each Open() makes a fresh source for whoever shows the picture; nothing is opened before.
#include <memory>
#include <string>

#include "platform/device/CameraSource.h"
#include "platform/engine/Result.h"

namespace platform::device {

class CameraService {
 public:
  static constexpr const char* kDefaultSetting = "v4l2:/dev/video0";

  const std::string& Setting() const { return setting_; }
  void SetSetting(std::string setting) { setting_ = std::move(setting); }

  // A source for the setting, not yet started; fails, saying why, for a setting it cannot
  // read or a device, folder or file that is not there.
  Result<std::unique_ptr<CameraSource>> Open() const;

  // Whether a setting has one of the forms above (its device or files are not looked at).
  static Result<void> CheckSetting(const std::string& setting);

 private:
  std::string setting_ = kDefaultSetting;
};

}  // namespace platform::device
