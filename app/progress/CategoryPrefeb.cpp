/*
 * Fills one category card from the texts of a backend record. The count decides which of two
 * pictures is loaded, and the labels are set at once while the picture arrives later through a
 * coroutine.
 */
#include "app/progress/CategoryPrefeb.h"

#include "app/backend/PictureLoader.h"
#include "app/progress/ProgressFigures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/NumberText.h"

namespace app {

namespace {
// Loads `url` into `shown`; once it is there, the other picture is switched off. Until then
// the card shows both as the template has them.
PictureLoad ShowOnArrival(const std::string& url, platform::Weak<platform::ui::Image> shown,
                          platform::Weak<platform::ui::Image> other) {
  // The images are held weakly because the card may be destroyed while its picture is still
  // loading; the arrival then finds nothing to change.
  return {url, [shown, other](platform::SpritePtr sprite) {
            if (auto* image = shown.Get()) image->sprite = std::move(sprite);
            if (auto* image = other.Get()) image->SetEnabled(false);
          }};
}
}  // namespace

platform::Result<void> CategoryPrefeb::SetCateforyPrefeb(const std::string& DarkURL, const std::string& LightURl,
                                                         const std::string& _Count, const std::string& _Header) {
  // The count is parsed before anything is touched, so a failure leaves no half-filled card.
  const auto n = platform::ParseWholeNumber(_Count);
  if (!n) return platform::Failure(n.error());
  // A count of "0" loads the light picture, while "3" loads the dark one and reads "3 check-ins".
  if (*n <= 0) {
    platform::Debug::Log("Light URL :" + LightURl);
    SetLightImage(LightURl);
  } else {
    SetDarkImage(DarkURL);
  }
  if (auto* t = Header.Get()) t->text = _Header;
  if (auto* t = Count.Get()) t->text = _Count + " check-ins";
  return {};
}

void CategoryPrefeb::SetLightImage(const std::string& LightImage) {
  StartCoroutine(LoadPicture(ShowOnArrival(LightImage, _LightImage, _DarkImage)), "LoadLight");
}

void CategoryPrefeb::SetDarkImage(const std::string& DarkImage) {
  StartCoroutine(LoadPicture(ShowOnArrival(DarkImage, _DarkImage, _LightImage)), "LoadDark");
}

}  // namespace app
