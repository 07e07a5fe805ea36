#pragma once
// Shows the device camera's live picture on an image while the component is enabled: the
// camera opens when it is enabled and closes when it is disabled. Frames come through the
// scanner's camera, the one way frames reach the screen, with no scan running.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/scanner/BarcodeScanner.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace platform::scanner {

class CameraPicture : public Component {
 public:
  Weak<ui::Image> picture;
  Weak<ui::Text> message;  // why there is no picture, when there is none

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  std::unique_ptr<BarcodeScanner> camera_;
  TexturePtr shown_;
  bool errorShown_ = false;
};

}  // namespace platform::scanner
