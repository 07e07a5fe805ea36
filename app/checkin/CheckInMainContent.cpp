/*
 * Builds one card for one entry of a day group and then resizes the group around its cards. A call
 * checks the index, clones the card template, fills whichever labels are wired up, and ends by
 * having the history screen bring its total height up to date.
 */
#include "app/checkin/CheckInMainContent.h"

#include "app/checkin/CheckIn.h"
#include "app/search/CategoryResult.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/ui/RectTransform.h"

namespace app {

void CheckInMainContent::CreatInnerContent(int i) {
  if (!_innerData || i < 0 || static_cast<std::size_t>(i) >= _innerData->size()) {
    platform::Debug::LogError("check-in history: no entry " + std::to_string(i) + " in the group " +
                              gameObject().Path());
    return;
  }
  const CheckinData& entry = (*_innerData)[static_cast<std::size_t>(i)];
  platform::GameObject* parent = ParentObject.Get();
  // Without a container of its own the card goes under the group itself.
  platform::GameObject* card =
      gameObject().engine().Instantiate(_InnerContant, parent ? &parent->transform() : &transform());
  if (auto* content = card ? card->GetComponent<InnerContent>() : nullptr) {
    if (auto* header = content->_Header.Get()) header->text = entry.name;
    // The answer carries no address of the place: its name stands in.
    if (auto* address = content->_Address.Get()) address->text = entry.name;
    if (auto* coins = content->_Coins.Get()) coins->text = entry.reward;
    content->SetBackImages(entry.light_image);
    content->SetIcon(entry.dark_image);
  }
  // The height comes from the size of the whole list, not from i, so repeated calls do not add up:
  // 3 entries give 200 * 3 + 100 = 700.
  if (auto* rect = GetComponent<platform::ui::RectTransform>())
    rect->sizeDelta.y = kCardHeight * static_cast<float>(_innerData->size()) + kHeaderHeight;
  CheckIn::Instance().TotalSizeofScrollView();
}

}  // namespace app
