#pragma once
// A status label for the device's location: reads one fix after the other from the device
// location service and writes it, or why there is none, into a label and the debug log.
// After a time-out or a failure it reads no more.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace app {

class GPSPermission : public platform::Component {
 public:
  static constexpr int kWaitBudget = 100;  // one-second waits for the service to start
  static constexpr const char* kTimedOut = "Timed out";
  static constexpr const char* kUnable = "Unable to determine device location";

  platform::Weak<platform::ui::Text> gpsOut;
  bool isUpdating = false;  // a reading is in progress (or the readings stopped for good)

 protected:
  void Update() override;

 private:
  platform::Routine GetLocation();
  void SetLabel(const std::string& text);
};

}  // namespace app
