#pragma once
// A picture on the UI: a sprite tinted by a colour, partly drawn by its fill amount. Whether
// it is drawn at all is the component's enabled flag.
#include "platform/engine/Component.h"
#include "platform/engine/Sprite.h"

namespace platform::ui {

class Image : public Component {
 public:
  SpritePtr sprite;
  Color color = Color::White();
  float fillAmount = 1;  // 0..1
  void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : f > 1 ? 1 : f; }
};

}  // namespace platform::ui
