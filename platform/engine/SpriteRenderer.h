#pragma once
// Draws a sprite in the 3D scene at the object's transform.
#include "platform/engine/Component.h"
#include "platform/engine/Sprite.h"

namespace platform {

class SpriteRenderer : public Component {
 public:
  SpritePtr sprite;
  Color color = Color::White();
};

}  // namespace platform
