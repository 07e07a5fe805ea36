/*
 * Turns a used and a total figure into label text and a bar fill, and empties a card container.
 * ShowProgress joins FigureText and ProgressFill; the functions keep no state between calls.
 */
#include "app/progress/ProgressFigures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"

namespace app {

std::string FigureText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Only finite values get this far, and the result is unwrapped without a check.
  return platform::ShortestText(value).value();
}

float ProgressFill(float used, float total) {
  float fill = 0;
  // Skipping the division at zero also keeps 0 of 0 from becoming NaN; 3 of 4 gives 300 / 4 / 100
  // = 0.75.
  if (used != 0) {
    fill = used * 100 / total / 100;
    platform::Debug::Log("fill amout ::" + FigureText(fill));
  }
  return fill;
}

void ShowProgress(const platform::Weak<platform::ui::Text>& usedLabel,
                  const platform::Weak<platform::ui::Text>& totalLabel, const platform::Weak<platform::ui::Image>& bar,
                  float used, float total) {
  if (auto* t = usedLabel.Get()) t->text = FigureText(used);
  if (auto* t = totalLabel.Get()) t->text = FigureText(total);
  const float fill = ProgressFill(used, total);
  if (auto* image = bar.Get()) image->SetFillAmount(fill);
}

void DestroyChildren(platform::GameObject* parent) {
  if (!parent) return;
  // Copied first: destroying may change the list of children.
  std::vector<platform::GameObject*> children;
  for (platform::Transform* child : parent->transform().children()) children.push_back(&child->gameObject());
  // An object that is already destroyed may still be listed, so it is passed over.
  for (platform::GameObject* child : children)
    if (child->IsAlive()) parent->engine().Destroy(child);
}

}  // namespace app
