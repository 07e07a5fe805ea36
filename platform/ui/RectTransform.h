#pragma once
// The layout rectangle of a UI element: its position relative to its anchor and its size.
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace platform::ui {

class RectTransform : public Component {
 public:
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 30};
  Vec2 pivot{0.5f, 0.5f};

  Rect rect() const { return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y}; }
};

}  // namespace platform::ui
