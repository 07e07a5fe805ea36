#pragma once
// One card of the category progress list: the category's name, its number of check-ins, and
// the dark picture of a visited category or the light one of a category not yet visited.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Result.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class CategoryPrefeb : public platform::Component {
 public:
  platform::Weak<platform::ui::Image> _DarkImage, _LightImage;
  platform::Weak<platform::ui::Text> Header, Count;

  // Fails, leaving the card as the template made it, when `_Count` is not a whole number.
  platform::Result<void> SetCateforyPrefeb(const std::string& DarkURL, const std::string& LightURl,
                                           const std::string& _Count, const std::string& _Header);
  // Load a picture into its image; once it is there, the other image is switched off.
  void SetLightImage(const std::string& LightImage);
  void SetDarkImage(const std::string& DarkImage);
};

}  // namespace app
