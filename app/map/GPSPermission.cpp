/*
 * Shows the device's position on a label. Update launches one GetLocation pass and raises
 * isUpdating so that later frames do not start a second. The pass asks for permission, starts the
 * location service and waits for it to leave its initializing state; after a reading it writes the
 * label, lowers the flag and stops the service, which lets a later frame begin another.
 */
#include "app/map/GPSPermission.h"

#include "app/map/GeneralNumberText.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

namespace device = platform::device;
using device::LocationServiceStatus;

void GPSPermission::Update() {
  if (isUpdating) return;
  isUpdating = true;
  StartCoroutine(GetLocation(), "GetLocation");
}

void GPSPermission::SetLabel(const std::string& text) {
  if (platform::ui::Text* label = gpsOut.Get()) label->text = text;
}

platform::Routine GPSPermission::GetLocation() {
  {
    // This only asks; the routine goes on without waiting for the user's answer.
    device::PermissionService& permissions = device::Device::Current().permissions;
    if (!permissions.HasUserAuthorizedPermission(device::kFineLocation)) {
      permissions.RequestUserPermission(device::kFineLocation);
      permissions.RequestUserPermission(device::kCoarseLocation);
    }
  }
  if (!device::Device::Current().location.IsEnabledByUser()) co_await platform::WaitForSeconds(100);

  device::Device::Current().location.Start();
  int maxWait = kWaitBudget;
  // The service changes state only when polled; reading its status is a poll here, so the
  // label works whether or not a location provider polls it too.
  auto status = [this] {
    device::LocationService& service = device::Device::Current().location;
    service.Poll(gameObject().engine().clock().RealtimeSinceStartup());
    return service.Status();
  };
  // The status call stands first so that the service is polled at each check; one that is already
  // past initializing costs no wait at all.
  while (status() == LocationServiceStatus::Initializing && maxWait > 0) {
    co_await platform::WaitForSeconds(1);
    --maxWait;
  }
  if (maxWait < 1) {
    SetLabel(kTimedOut);
    platform::Debug::Log(kTimedOut);
    co_return;
  }
  device::LocationService& service = device::Device::Current().location;
  if (service.Status() == LocationServiceStatus::Failed) {
    SetLabel(kUnable);
    platform::Debug::Log(kUnable);
    co_return;
  }
  // The fix is held by reference, so both texts are built before the service is stopped.
  const device::LocationFix& fix = service.LastData();
  // The label has the digits 100 straight after the altitude; the log line does not.
  auto line = [&fix](bool withDigits) {
    std::string text = "Location: ";
    text += GeneralNumberText(fix.latitude);
    text += ' ';
    text += GeneralNumberText(fix.longitude);
    text += ' ';
    text += GeneralNumberText(fix.altitude);
    // An altitude text of 12 thus reads 12100 on the label and 12 in the log.
    if (withDigits) text += "100";
    text += ' ';
    text += GeneralNumberText(fix.horizontalAccuracy);
    text += ' ';
    text += GeneralNumberText(fix.timestamp);
    return text;
  };
  SetLabel(line(true));
  platform::Debug::Log(line(false));
  isUpdating = false;
  service.Stop();
}

}  // namespace app
