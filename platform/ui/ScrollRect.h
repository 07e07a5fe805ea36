#pragma once
// A scrolling list: a content rectangle moved inside a viewport, with a vertical scrollbar
// whose value runs from 1 (top) to 0 (bottom). Dragged past either end the list stretches, as
// a phone's list does, and the value goes beyond 0..1 until the drag is released; that is how
// a list tells that it was pulled past its end.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

class Scrollbar : public Component {
 public:
  // How far past an end a drag can stretch the list, in scrollbar units.
  static constexpr float kMaxStretch = 0.5f;

  Event<float> onValueChanged;
  float value() const { return value_; }
  // A resting position: always within 0..1.
  void SetValue(float v) { Set(v < 0 ? 0 : v > 1 ? 1 : v); }
  // A position under a drag: may stretch past either end by up to kMaxStretch.
  void SetStretchedValue(float v) { Set(v < -kMaxStretch ? -kMaxStretch : v > 1 + kMaxStretch ? 1 + kMaxStretch : v); }

 private:
  void Set(float v) {
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(v);
  }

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
  // A drag by `delta` in scrollbar units (negative: towards the end of the list). Within the
  // ends the list follows the drag; past them it stretches at half the drag.
  void Drag(float delta) {
    Scrollbar* s = verticalScrollbar.Get();
    if (!s) return;
    const float from = s->value();
    float to = from + delta;
    if (to < 0) to = (from < 0 ? from : 0) + (to - (from < 0 ? from : 0)) / 2;
    if (to > 1) to = (from > 1 ? from : 1) + (to - (from > 1 ? from : 1)) / 2;
    s->SetStretchedValue(to);
  }
  // The drag ends: a stretched list springs back to its end.
  void EndDrag() {
    if (Scrollbar* s = verticalScrollbar.Get()) s->SetValue(s->value());
  }
};

}  // namespace platform::ui
