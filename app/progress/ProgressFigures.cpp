#include "app/progress/ProgressFigures.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

std::string FigureText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

float ProgressFill(float used, float total) {
  float fill = 0;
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

platform::Result<int> WholeNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but not a plus.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    return platform::Failure("'" + std::string(text) + "' is not a whole number");
  return value;
}

void DestroyChildren(platform::GameObject* parent) {
  if (!parent) return;
  // Copied first: destroying may change the list of children.
  std::vector<platform::GameObject*> children;
  for (platform::Transform* child : parent->transform().children()) children.push_back(&child->gameObject());
  for (platform::GameObject* child : children)
    if (child->IsAlive()) parent->engine().Destroy(child);
}

}  // namespace app
