/*
 * Keeps one flag behind two setters, of which only SetIsOn notifies listeners.
 */
#pragma once
// An on/off switch with a value-changed event.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace platform::ui {

class Toggle : public Component {
 public:
  bool interactable = true;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before the event, so a listener setting the same value again returns early.
    isOn_ = on;
    onValueChanged.Invoke(on);
  }
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

 private:
  bool isOn_ = false;
};

}  // namespace platform::ui
