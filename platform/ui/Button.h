#pragma once
// A button: pressing it invokes onClick while it is interactable and active.
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"

namespace platform::ui {

class Button : public Component {
 public:
  bool interactable = true;
  Event<> onClick;

  // Returns whether the press reached the listeners.
  bool Press() {
    if (!interactable || !IsActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
  }
};

}  // namespace platform::ui
