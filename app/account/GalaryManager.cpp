#include "app/account/GalaryManager.h"

#include <algorithm>
#include <memory>

#include "platform/engine/Debug.h"
#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Base64.h"
#include "platform/gallery/Gallery.h"
#include "platform/gallery/ImageLoader.h"

namespace app {

using platform::Debug;
using platform::gallery::Gallery;
using platform::gallery::ImageLoader;

void GalaryManager::Update() {
  auto& picker = Gallery::Picker();
  if (picker.HasDrop()) {
    // A file dropped while no pick is open picks it on a photo screen, as if its photo button
    // had been pressed and the file chosen.
    const bool onPhotoScreen = std::any_of(dropTargets.begin(), dropTargets.end(), [](const auto& target) {
      const platform::GameObject* o = target.Get();
      return o && o->activeInHierarchy();
    });
    if (onPhotoScreen) {
      PickImage(dropMaxSize);
    } else {
      Debug::Log("A dropped file is taken as the photo only on the registration and profile screens");
    }
    picker.DiscardDrop();
  }
  // The picker answers only from here, on the main thread.
  picker.Poll();
}

void GalaryManager::PickImage(int maxSize) {
  // The answer may come after this object is gone; the weak reference then makes the callback do
  // nothing.
  platform::Weak<GalaryManager> self(this);
  const auto permission = Gallery::Picker().PickImage(
      [self, maxSize](const std::string& path) {
        if (GalaryManager* g = self.Get()) g->OnPicked(path, maxSize);
      },
      "Select a PNG image", "image/png");
  Debug::Log("Permission result: " + std::string(platform::gallery::ToString(permission)));
}

void GalaryManager::OnPicked(const std::string& path, int maxSize) {
  Debug::Log("Image path: " + path);
  if (path.empty()) return;
  StartCoroutine(LoadPicked(path, maxSize), "LoadPicked");
}

platform::Routine GalaryManager::LoadPicked(std::string path, int maxSize) {
  // Decoding and scaling run off the main thread; the frame goes on meanwhile.
  auto pending = ImageLoader::LoadImageAtPathAsync(path, maxSize);
  ++runningLoads_;
  co_await platform::WaitUntil([&pending] { return pending.IsDone(); });
  --runningLoads_;
  const platform::Result<platform::Texture> loaded = pending.Take();
  const platform::Result<platform::Texture> copy = loaded ? ImageLoader::ReadableCopy(*loaded) : loaded;
  if (!copy) {
    // The bytes of an earlier pick stay.
    Debug::Log("Couldn't load texture from " + path);
    co_return;
  }
  _bytes = platform::EncodePng(*copy).value_or(std::vector<std::uint8_t>{});
  if (auto* label = _bytedata.Get()) label->text = "PNG, " + std::to_string(_bytes.size()) + " bytes";
  base64String = platform::gallery::Base64Encode(_bytes);
  // Without a sprite of the scene's own, the preview shows the photo just picked.
  if (!_sprite || spriteIsPick_) {
    _sprite = platform::Sprite::Whole(std::make_shared<const platform::Texture>(*copy));
    spriteIsPick_ = true;
  }
  if (auto* image = _Image.Get()) {
    image->sprite = _sprite;
    image->color = platform::Color::White();  // the picture as it is
  }
}

}  // namespace app
