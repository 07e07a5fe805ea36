#pragma once
// The QR scanner screen: runs the device camera through the barcode scanner, checks the user
// in at the place whose code it read, lists the codes read, and starts reading again eight
// seconds after each read. The camera opens each time the screen is shown and is released
// by ClickBack, which returns to the map screen as the user left it.
#include <memory>
#include <string>

#include "app/account/UIManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/scanner/BarcodeScanner.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class ContinuousDemo : public platform::Component {
 public:
  std::unique_ptr<platform::scanner::BarcodeScanner> scanner;
  platform::Weak<platform::ui::Text> TextHeader;  // the codes read, one line each
  platform::Weak<platform::ui::Image> Image;      // the live camera picture
  std::string Audio = "read";                     // the clip played for each read
  // Why there is no picture (no camera, an unopenable device); empty while the camera works.
  platform::Weak<platform::ui::Text> CameraMessage;
  double RestartTime = 0;          // real seconds since start-up at which to scan again; 0: none due
  platform::map::LatLon _latlong;  // the position sent with the last QR check-in

  void StartScanner();
  void OnCheckInResponse(const std::string& message);
  void ClickBack();

  // The code clean-up before a check-in: every backslash, then every "/", removed.
  static std::string CleanCode(std::string text);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void OpenCamera();
  void ReleaseCamera();
  void OnReady();
  void OnRead(const std::string& type, const std::string& text);
  void ShowPicture();
  double Now();

  platform::Event<>::Connection ready_;
  platform::TexturePtr shownTexture_;
};

}  // namespace app
