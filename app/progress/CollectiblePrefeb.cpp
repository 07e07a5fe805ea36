/*
 * Fills one collectible card: the count decides whether the dark or the light picture is visible,
 * which state text is shown and which single picture is loaded. Visibility is settled at once, and
 * the coroutine started afterwards only swaps the sprite.
 */
#include "app/progress/CollectiblePrefeb.h"

#include "app/backend/PictureLoader.h"
#include "app/progress/ProgressFigures.h"
#include "platform/engine/NumberText.h"

namespace app {

namespace {
// Switches the whole object holding the image, not just the image component.
void ShowObjectOf(const platform::Weak<platform::ui::Image>& image, bool shown) {
  if (auto* i = image.Get()) i->gameObject().SetActive(shown);
}
// The weak handle lets a picture arrive after its card is gone without touching it.
PictureLoad SpriteOnArrival(const std::string& url, platform::Weak<platform::ui::Image> target) {
  return {url, [target](platform::SpritePtr sprite) {
            if (auto* image = target.Get()) image->sprite = std::move(sprite);
          }};
}
}  // namespace

platform::Result<void> CollectiblePrefeb::SetCollectiblePrefeb(const std::string& DarkURL, const std::string& LightURl,
                                                               const std::string& Count) {
  // Parsing comes first, so an unreadable count changes nothing on the card. "2" counts as
  // collected, "0" does not.
  const auto n = platform::ParseWholeNumber(Count);
  if (!n) return platform::Failure(n.error());
  // The visible picture is chosen now; the one that arrives later only replaces its sprite.
  const bool gathered = *n > 0;
  ShowObjectOf(_LightImage, !gathered);
  ShowObjectOf(_DarkImage, gathered);
  if (auto* t = State.Get()) t->text = gathered ? "Collected" : "Not collected yet";
  if (gathered) {
    SetDarkImage(DarkURL);
  } else {
    SetLightImage(LightURl);
  }
  return {};
}

void CollectiblePrefeb::SetLightImage(const std::string& LightImage) {
  StartCoroutine(LoadPicture(SpriteOnArrival(LightImage, _LightImage)), "LoadLight");
}

void CollectiblePrefeb::SetDarkImage(const std::string& DarkImage) {
  StartCoroutine(LoadPicture(SpriteOnArrival(DarkImage, _DarkImage)), "LoadDark");
}

}  // namespace app
