#pragma once
// Turns the camera it sits on about the vertical when one finger drags sideways, so that the
// world follows the finger: on a device with no compass to turn the view, what lies beside or
// behind the user is a drag away. Only while `_screen` is shown (unset: always).
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"

namespace app {

class DragToTurn : public platform::Component {
 public:
  platform::Weak<platform::GameObject> _screen;

 protected:
  void Update() override;
};

}  // namespace app
