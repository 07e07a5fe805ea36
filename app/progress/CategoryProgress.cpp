/*
 * Fetches the user's category progress and shows it as figures, a bar and a list of cards.
 * CheckCategory clears the old list and sends the request; the answer comes back to
 * CatProgressResponse, which stores the two totals and then has CreatInstance build the cards. The
 * totals must be stored first, because TotalValue also limits the number of cards.
 */
#include "app/progress/CategoryProgress.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/progress/CategoryPrefeb.h"
#include "app/progress/ProgressFigures.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

void CategoryProgress::CheckCategory() {
  // Clearing comes before the request, so the old cards are gone even when the answer is later
  // refused.
  PreviousDestroy();
  // The whole list in one page, in the backend's ascending order.
  APIManager::Instance().OnCategoryprogressclick(UIManager::Instance().UserHistoryData._data.id, "A", "0", "100",
                                                 BindText(this, &CategoryProgress::CatProgressResponse));
}

void CategoryProgress::CatProgressResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CategoryProgressResponse>(message, "category progress response");
  // A refused answer leaves the earlier figures in place and makes no cards.
  if (!decoded) return;
  UsedValue = static_cast<float>(decoded->used_category);
  TotalValue = static_cast<float>(decoded->total_category);
  ShowProgress(_UsedValue, _TotalValue, progressimage, UsedValue, TotalValue);
  CreatInstance(*decoded);
}

void CategoryProgress::PreviousDestroy() {
  DestroyChildren(ParentObject.Get());
  if (auto* empty = _emptyState.Get()) empty->SetActive(false);
}

void CategoryProgress::CreatInstance(const CategoryProgressResponse& response) {
  platform::GameObject* parent = ParentObject.Get();
  if (!parent) return;
  // No card to make: the empty state takes the list's place.
  if (auto* empty = _emptyState.Get()) empty->SetActive(!(TotalValue > 0.0f) || response.data.empty());
  // The smaller of the two bounds wins: a total of 5 with 3 records makes 3 cards, and a total of
  // 2 with 3 records makes 2.
  for (std::size_t i = 0; static_cast<float>(i) < TotalValue && i < response.data.size(); ++i) {
    platform::GameObject* card = gameObject().engine().Instantiate(CategoryPrefeb, &parent->transform());
    // The app:: prefix is needed because inside this class the plain name means the template
    // member.
    auto* filler = card ? card->GetComponent<app::CategoryPrefeb>() : nullptr;
    if (!filler) {
      platform::Debug::LogError("CategoryProgress: the card template makes no CategoryPrefeb");
      return;
    }
    const CategoryProgressData& entry = response.data[i];
    // A card that cannot be filled ends the list there.
    if (auto filled = filler->SetCateforyPrefeb(entry.dark_image, entry.light_image, entry.count, entry.name);
        !filled) {
      platform::Debug::LogError("CategoryProgress: " + filled.error());
      return;
    }
  }
}

}  // namespace app
