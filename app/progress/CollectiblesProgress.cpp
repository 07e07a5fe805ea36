/*
 * Requests the user's collectible progress and rebuilds the screen from the answer.
 * CheckCollectible empties the card container and sends the request with CollProResponse as its
 * callback. The decoded answer first sets the figures and the bar, then CreatInstance makes the
 * cards. CreatInstance reads TotalValue as well as the answer, so the figures must be stored
 * before it runs.
 */
#include "app/progress/CollectiblesProgress.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/progress/CollectiblePrefeb.h"
#include "app/progress/ProgressFigures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

void CollectiblesProgress::CheckCollectible() {
  PreviousDestroy();
  // The whole list in one page, in the backend's ascending order.
  APIManager::Instance().OnCollprogressclick(UIManager::Instance().UserHistoryData._data.id, "A", "0", "100",
                                             BindText(this, &CollectiblesProgress::CollProResponse));
}

void CollectiblesProgress::CollProResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CollProgress>(message, "collectible progress response");
  // The cards are already gone by now: an answer that does not decode leaves the old figures above
  // an empty container.
  if (!decoded) return;
  UsedValue = static_cast<float>(decoded->used_collectable);
  TotalValue = static_cast<float>(decoded->total_collectable);
  ShowProgress(_UsedValue, _TotalValue, progressimage, UsedValue, TotalValue);
  CreatInstance(*decoded);
}

void CollectiblesProgress::PreviousDestroy() {
  DestroyChildren(ParentObject.Get());
  if (auto* empty = _emptyState.Get()) empty->SetActive(false);
}

void CollectiblesProgress::CreatInstance(const CollProgress& response) {
  platform::GameObject* parent = ParentObject.Get();
  if (!parent) return;
  // No card to make: the empty state takes the list's place.
  if (auto* empty = _emptyState.Get()) empty->SetActive(!(TotalValue > 0.0f) || response.data.empty());
  // Both limits count: a total of 5 with 3 entries makes 3 cards, a total of 2 with 3 entries
  // makes 2.
  for (std::size_t i = 0; static_cast<float>(i) < TotalValue && i < response.data.size(); ++i) {
    platform::GameObject* card = gameObject().engine().Instantiate(CollectiblePRefeb, &parent->transform());
    auto* filler = card ? card->GetComponent<CollectiblePrefeb>() : nullptr;
    // Every entry uses the same template, so the loop stops here instead of logging this again for
    // each entry.
    if (!filler) {
      platform::Debug::LogError("CollectiblesProgress: the card template makes no CollectiblePrefeb");
      return;
    }
    const CollectibleProgressData& entry = response.data[i];
    if (auto* name = filler->Header.Get()) name->text = entry.name;
    // A card that cannot be filled ends the list there.
    if (auto filled = filler->SetCollectiblePrefeb(entry.dark_image, entry.light_image, entry.count); !filled) {
      platform::Debug::LogError("CollectiblesProgress: " + filled.error());
      return;
    }
  }
}

}  // namespace app
