#pragma once
// One card of the collectible progress list: the dark picture of a gathered collectible or
// the light one of a collectible not yet gathered, each on an object of its own.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Result.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class CollectiblePrefeb : public platform::Component {
 public:
  platform::Weak<platform::ui::Image> _DarkImage, _LightImage;
  // The collectible's name, and whether it was collected in words, so the pictures are not
  // the only sign.
  platform::Weak<platform::ui::Text> Header, State;

  // Fails, leaving the card as the template made it, when `Count` is not a whole number.
  platform::Result<void> SetCollectiblePrefeb(const std::string& DarkURL, const std::string& LightURl,
                                              const std::string& Count);
  // Load a picture into its image; which image object shows is the card's choice above.
  void SetLightImage(const std::string& LightImage);
  void SetDarkImage(const std::string& DarkImage);
};

}  // namespace app
