#pragma once
// Makes its object's glow blink: on and off in turn, `blinkDuration` seconds each.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace app {

class BlinkLight : public platform::Component {
 public:
  float blinkDuration = 2;

 protected:
  void Start() override;

 private:
  platform::Routine Blink();
};

}  // namespace app
