#pragma once
// The collectible progress screen: how many of the collectibles the user has gathered, as
// two figures and a bar, and one card per collectible. The screen's control calls
// CheckCollectible when it opens it.
#include <string>

#include "app/account/Singleton.h"
#include "app/backend/ResponseRecords.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class CollectiblesProgress : public Singleton<CollectiblesProgress> {
 public:
  platform::Template CollectiblePRefeb;  // builds a card carrying a CollectiblePrefeb component
  platform::Weak<platform::GameObject> ParentObject;
  platform::Weak<platform::ui::Image> progressimage;
  platform::Weak<platform::ui::Text> _UsedValue, _TotalValue;
  // Shown in place of the cards when an answer brings none.
  platform::Weak<platform::GameObject> _emptyState;
  float UsedValue = 0;
  float TotalValue = 0;

  void CheckCollectible();
  void CollProResponse(const std::string& message);
  void PreviousDestroy();
  void CreatInstance(const CollProgress& response);
};

}  // namespace app
