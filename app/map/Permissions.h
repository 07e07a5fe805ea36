#pragma once
// Asks the runtime permissions the map, the camera view and the scanner need (location and
// camera, each at most once per run) as soon as it starts, then keeps watching the granted
// set. Also holds the camera-authorisation routine used on iOS.
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace app {

class Permissions : public platform::Component {
 public:
  bool _locationPermissionAsked = false;  // fine or coarse location was requested; never cleared
  bool _cameraPermissionAsked = false;

  // One debug line "Name: " + device name per camera device.
  void findWebCams();
  // The camera authorisation of iOS; nothing in the app starts it, a platform scene may.
  platform::Routine RequestPermissioniOS();

 protected:
  void Start() override;

 private:
  platform::Routine RequestPermissionsRoutine();
};

}  // namespace app
