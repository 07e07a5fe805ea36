#pragma once
// A scrolling list: a content rectangle moved inside a viewport, with a vertical scrollbar
// whose value runs from 1 (top) to 0 (bottom).
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

class Scrollbar : public Component {
 public:
  Event<float> onValueChanged;
  float value() const { return value_; }
  void SetValue(float v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
  }

 private:
  float value_ = 1;
};

class ScrollRect : public Component {
 public:
  Weak<RectTransform> content;
  Weak<Scrollbar> verticalScrollbar;

  float verticalNormalizedPosition() const { return verticalScrollbar ? verticalScrollbar->value() : 1.0f; }
  void SetVerticalNormalizedPosition(float v) {
    if (Scrollbar* s = verticalScrollbar.Get()) s->SetValue(v);
  }
};

}  // namespace platform::ui
