#pragma once
// Lets the user pick a photo from the gallery and turns it into the PNG bytes that the
// registration and the profile edit upload.
#include <cstdint>
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "platform/engine/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class GalaryManager : public Singleton<GalaryManager> {
 public:
  platform::Weak<platform::ui::Image> _Image;  // shows _sprite once a photo was picked
  platform::SpritePtr _sprite;
  // PNG of the last pick, empty until then; the one copy that the registration and the
  // profile edit both send.
  std::vector<std::uint8_t> _bytes;
  std::string base64String;
  platform::Weak<platform::ui::Text> _bytedata;  // describes the bytes, not their content
  // The screens on which a picture file dropped on the window is taken as the photo, with
  // the bound its photo button uses; elsewhere a drop is ignored.
  std::vector<platform::Weak<platform::GameObject>> dropTargets;
  int dropMaxSize = 512;

  // Bound to the photo buttons; `maxSize` bounds the picture's larger side in pixels.
  void PickImage(int maxSize);
  // Picked photos still being read and encoded.
  int RunningLoads() const { return runningLoads_; }

 protected:
  void Update() override;

 private:
  void OnPicked(const std::string& path, int maxSize);
  platform::Routine LoadPicked(std::string path, int maxSize);
  int runningLoads_ = 0;
  bool spriteIsPick_ = false;  // _sprite is the last picked photo, not the scene's
};

}  // namespace app
