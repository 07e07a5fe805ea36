#pragma once
// The category progress screen: how many of the place categories the user has visited, as
// two figures and a bar, and one card per category. A plain screen component: the screen's
// control calls CheckCategory when it opens it.
#include <string>

#include "app/backend/ResponseRecords.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

class CategoryProgress : public platform::Component {
 public:
  platform::Template CategoryPrefeb;  // builds a card carrying a CategoryPrefeb component
  platform::Weak<platform::GameObject> ParentObject;
  platform::Weak<platform::ui::Image> progressimage;
  platform::Weak<platform::ui::Text> _UsedValue, _TotalValue;
  // Shown in place of the cards when an answer brings none.
  platform::Weak<platform::GameObject> _emptyState;
  float UsedValue = 0;
  float TotalValue = 0;

  void CheckCategory();
  void CatProgressResponse(const std::string& message);
  void PreviousDestroy();
  void CreatInstance(const CategoryProgressResponse& response);
};

}  // namespace app
