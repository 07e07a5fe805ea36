/*
 * Toggles the Halo on its own object in an endless routine begun at Start, waiting blinkDuration
 * seconds between switches; without a Halo it logs the object's path and ends.
 */
#include "app/checkin/BlinkLight.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Halo.h"

namespace app {

void BlinkLight::Start() { StartCoroutine(Blink(), "Blink"); }

platform::Routine BlinkLight::Blink() {
  const platform::Weak<platform::Halo> halo(GetComponent<platform::Halo>());
  if (!halo) {
    platform::Debug::Log("BlinkLight: no Halo on " + gameObject().Path());
    co_return;
  }
  while (true) {
    if (auto* glow = halo.Get()) glow->SetEnabled(!glow->enabled());
    co_await platform::WaitForSeconds(blinkDuration);
  }
}

}  // namespace app
