#pragma once
// A button: pressing it invokes onClick while it is interactable and active. A default button
// is the one Enter presses while its screen or popup is the one in front; a cancel button
// (a panel's or popup's Close, Back or Cancel) the one Escape presses.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace platform::ui {

class Button : public Component {
 public:
  bool interactable = true;
  bool isDefault = false;
  bool isCancel = false;
  Event<> onClick;

  // Returns whether the press reached the listeners.
  bool Press() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
  }
};

}  // namespace platform::ui
