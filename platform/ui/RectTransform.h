#pragma once
// The layout rectangle of a UI element, placed in its parent's rectangle the way a phone UI
// toolkit does it: two anchors (fractions of the parent's rectangle, (0,0) its bottom left,
// (1,1) its top right), a pivot (a fraction of the element's own rectangle), the pivot's
// position relative to the anchors' reference point, and the size beyond the anchors' span.
// Units are the reference canvas's, y growing upwards.
//
// An element that no builder placed (`placed` false) is left to the renderer's flow layout
// inside its parent; anything that gives it anchors, offsets or a place marks it placed.
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace platform::ui {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 30};
  Vec2 pivot{0.5f, 0.5f};
  bool placed = false;
  // Above zero: the element is placed inside a slot of its parent's flow rather than in the
  // parent's rectangle. The slot spans the flow's width from where the flow has got to and is
  // this high; the flow goes on below it. How list items get a layout of their own.
  float flowHeight = 0;

  // The element's rectangle relative to its pivot, its anchors' span left out.
  Rect rect() const { return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y}; }

  // The element's rectangle inside a parent rectangle (same units, y up).
  Rect RectIn(Rect parent) const {
    const Vec2 lo{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    const Vec2 hi{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    const Vec2 size = SizeIn(hi - lo);
    const Vec2 at{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                  lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
    return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
  }

  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
    placed = true;
  }
  void SetSizeDelta(Vec2 size) {
    sizeDelta = size;
    placed = true;
  }
  void SetAnchoredPosition(Vec2 at) {
    anchoredPosition = at;
    placed = true;
  }

  // The lower left corner relative to the lower left anchor, and the upper right corner
  // relative to the upper right anchor.
  Vec2 offsetMin() const { return anchoredPosition - Scaled(sizeDelta, pivot); }
  Vec2 offsetMax() const { return anchoredPosition + Scaled(sizeDelta, Vec2{1 - pivot.x, 1 - pivot.y}); }
  // Moving one corner keeps the other where it is.
  void SetOffsetMin(Vec2 value) {
    const Vec2 d = value - offsetMin();
    sizeDelta = sizeDelta - d;
    anchoredPosition = anchoredPosition + Scaled(d, Vec2{1 - pivot.x, 1 - pivot.y});
    placed = true;
  }
  void SetOffsetMax(Vec2 value) {
    const Vec2 d = value - offsetMax();
    sizeDelta = sizeDelta + d;
    anchoredPosition = anchoredPosition + Scaled(d, pivot);
    placed = true;
  }

 private:
  static Vec2 Scaled(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
  Vec2 SizeIn(Vec2 span) const { return span + sizeDelta; }
};

}  // namespace platform::ui
