#pragma once
// The device the app runs on: one set of services, reached from anywhere on the main thread
// as the platform's own device calls would be. Tests replace the parts they drive.
#include "platform/device/CameraService.h"
#include "platform/device/Compass.h"
#include "platform/device/DeviceFeedback.h"
#include "platform/device/LocationService.h"
#include "platform/device/PermissionService.h"
#include "platform/device/ScreenSettings.h"

namespace platform::device {

struct Device {
  LocationService location;
  PermissionService permissions;
  ScreenSettings screen;
  DeviceFeedback feedback;
  CameraService camera;
  CompassService compass;

  static Device& Current();
  // A fresh device (all services in their start state); tests call it between cases.
  static void Reset();
};

}  // namespace platform::device
