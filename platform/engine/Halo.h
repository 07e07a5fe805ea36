#pragma once
// A glow around its object: drawn as a soft disc of `color` behind the object's sprites while
// the component is enabled. `size` is the disc's radius in world units.
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace platform {

class Halo : public Component {
 public:
  Color color{1.0f, 0.9f, 0.5f, 0.8f};
  float size = 1;
};

}  // namespace platform
