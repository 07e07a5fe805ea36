#pragma once
// Turns the camera it sits on about the vertical. With a compass the view faces the way the
// device faces: the compass is claimed while `_screen` shows and let go when it hides. Without
// one (or while it has no reading), one finger dragging sideways turns the view so that the
// world follows the finger: what lies beside or behind the user is a drag away. Only while
// `_screen` is shown (unset: always).
#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"

namespace app {

class DragToTurn : public platform::Component {
 public:
  platform::Weak<platform::GameObject> _screen;

 protected:
  void Update() override;
  void OnDisable() override;
};

}  // namespace app
