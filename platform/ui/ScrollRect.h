#pragma once
// A scrolling list: a content rectangle moved inside a viewport, with a vertical scrollbar
// whose value runs from 1 (top) to 0 (bottom). Dragged past either end the list stretches, as
// a phone's list does, and the value goes beyond 0..1 until the drag is released; that is how
// a list tells that it was pulled past its end.
//
// A drag let go while moving glides on and slows down (inertia), stopping at an end. Wheels and
// keys move it by a distance in canvas units, turned into scrollbar units through the length
// of content the viewport cannot show, which the layout measures each time it lays the list out.
#include <cmath>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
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
  // A glide loses this share of its speed each second.
  static constexpr float kGlideDecayPerSecond = 0.95f;
  // Below this speed, in canvas units a second, a glide stops.
  static constexpr float kGlideStop = 20;
  // How long the scrollbar stays fully shown after the list last moved, then fades out, in seconds.
  static constexpr float kScrollbarShown = 0.8f;
  static constexpr float kScrollbarFade = 0.4f;

  Weak<RectTransform> content;
  Weak<Scrollbar> verticalScrollbar;

  float verticalNormalizedPosition() const { return verticalScrollbar ? verticalScrollbar->value() : 1.0f; }
  void SetVerticalNormalizedPosition(float v) {
    if (Scrollbar* s = verticalScrollbar.Get()) s->SetValue(v);
    Moved();
  }
  // A drag by `delta` in scrollbar units (negative: towards the end of the list). Within the
  // ends the list follows the drag; past them it stretches at half the drag. A drag stops a glide.
  void Drag(float delta) {
    Scrollbar* s = verticalScrollbar.Get();
    if (!s) return;
    velocity_ = 0;
    const float from = s->value();
    float to = from + delta;
    if (to < 0) to = (from < 0 ? from : 0) + (to - (from < 0 ? from : 0)) / 2;
    if (to > 1) to = (from > 1 ? from : 1) + (to - (from > 1 ? from : 1)) / 2;
    s->SetStretchedValue(to);
    Moved();
  }
  // The drag ends: a stretched list springs back to its end; one let go while moving at
  // `velocity` (scrollbar units a second) glides on.
  void EndDrag(float velocity = 0) {
    Scrollbar* s = verticalScrollbar.Get();
    if (!s) return;
    const bool stretched = s->value() < 0 || s->value() > 1;
    s->SetValue(s->value());
    velocity_ = stretched ? 0 : velocity;
    Moved();
  }
  bool gliding() const { return velocity_ != 0; }
  void StopGlide() { velocity_ = 0; }

  // The content's length beyond the viewport, in canvas units (0: it all fits). Set by the
  // layout each time it lays the list out.
  float overflow() const { return overflow_; }
  void SetOverflow(float units) { overflow_ = units > 0 ? units : 0; }
  // Scrollbar units for a distance in canvas units: all of it when everything fits.
  float ToScrollbarUnits(float units) const { return overflow_ > 0 ? units / overflow_ : (units < 0 ? -1.0f : 1.0f); }
  // A finger's drag by `units` canvas units (positive: the finger moves down, towards the
  // top of the list). Within the ends the content follows the finger; past an end it
  // stretches by half the finger's way, kPullUnits of stretch being a whole scrollbar unit,
  // so a pull past the end reads the same on a short list as on a long one.
  static constexpr float kPullUnits = 240;
  void DragUnits(float units) {
    Scrollbar* s = verticalScrollbar.Get();
    if (!s) return;
    velocity_ = 0;
    const float v = s->value();
    // Where the finger stands along the content, the stretched parts counted at double.
    float at = v < 0 ? v * 2 * kPullUnits : v > 1 ? overflow_ + (v - 1) * 2 * kPullUnits : v * overflow_;
    at += units;
    const float to = at < 0           ? at / (2 * kPullUnits)
                     : at > overflow_ ? 1 + (at - overflow_) / (2 * kPullUnits)
                                      : (overflow_ > 0 ? at / overflow_ : v);
    s->SetStretchedValue(to);
    Moved();
  }
  // Moves by `units` canvas units (negative: towards the end), stopping at the ends. Answers
  // whether the list was at the end it was moved towards already, where a further turn is
  // a pull past it.
  bool ScrollBy(float units) {
    Scrollbar* s = verticalScrollbar.Get();
    if (!s) return false;
    velocity_ = 0;
    const float from = s->value();
    if ((units < 0 && from <= 0) || (units > 0 && from >= 1)) return true;
    s->SetValue(from + ToScrollbarUnits(units));
    Moved();
    return false;
  }

  // Moves a glide on by `seconds`, slowing it down; it stops at an end or once it is slow.
  void StepGlide(float seconds) {
    idle_ += seconds;
    Scrollbar* s = verticalScrollbar.Get();
    if (!s || velocity_ == 0 || seconds <= 0) return;
    const float next = s->value() + velocity_ * seconds;
    s->SetValue(next);
    if (next <= 0 || next >= 1) velocity_ = 0;
    velocity_ *= std::pow(1 - kGlideDecayPerSecond, seconds);
    if (std::abs(velocity_) * (overflow_ > 0 ? overflow_ : 1) < kGlideStop) velocity_ = 0;
    idle_ = 0;
  }
  // How strongly the scrollbar shows: 1 while the list moves and a little after, fading to 0.
  float ScrollbarOpacity() const {
    if (idle_ <= kScrollbarShown) return 1;
    const float t = (idle_ - kScrollbarShown) / kScrollbarFade;
    return t >= 1 ? 0 : 1 - t;
  }

 protected:
  // Glides follow the app's clock, so a test steps them frame by frame.
  void Update() override { StepGlide(static_cast<float>(gameObject().engine().clock().UnscaledDeltaTime())); }

 private:
  void Moved() { idle_ = 0; }

  float velocity_ = 0;  // scrollbar units a second; positive towards the top
  float overflow_ = 0;
  float idle_ = kScrollbarShown + kScrollbarFade;  // seconds since the list last moved
};

}  // namespace platform::ui
