#include "app/map/Permissions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/account/UIManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"

namespace app {

namespace device = platform::device;

namespace {

device::PermissionService& Service() { return device::Device::Current().permissions; }

bool Granted(std::string_view name) { return Service().HasUserAuthorizedPermission(name); }

// The camera devices of this machine: the V4L2 nodes, named as the driver names them.
std::vector<std::string> CameraNames() {
  namespace fs = std::filesystem;
  std::vector<std::string> nodes;
  std::error_code ec;
  for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("video", 0) == 0) nodes.push_back(name);
  }
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::string> names;
  for (const std::string& node : nodes) {
    std::ifstream in("/sys/class/video4linux/" + node + "/name");
    std::string label;
    if (!in || !std::getline(in, label) || label.empty()) label = "/dev/" + node;
    names.push_back(label);
  }
  return names;
}

}  // namespace

void Permissions::Start() { StartCoroutine(RequestPermissionsRoutine(), "RequestPermissionsRoutine"); }

platform::Routine Permissions::RequestPermissionsRoutine() {
  co_await platform::EndOfFrame();
  // The request lives in the frame; the waits capture a plain pointer, because g++ 12 may
  // destroy a lambda temporary of a co_await expression twice.
  device::PermissionRequestPtr request;
  for (;;) {
    // Both location requests share one flag: coarse is asked only when fine was already
    // granted before the routine began.
    if (!Granted(device::kFineLocation) && !_locationPermissionAsked) {
      _locationPermissionAsked = true;
      request = Service().RequestUserPermissionAsync(device::kFineLocation);
      co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); });
    } else if (!Granted(device::kCoarseLocation) && !_locationPermissionAsked) {
      _locationPermissionAsked = true;
      request = Service().RequestUserPermissionAsync(device::kCoarseLocation);
      co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); });
    } else if (!Granted(device::kCamera) && !_cameraPermissionAsked) {
      _cameraPermissionAsked = true;
      request = Service().RequestUserPermissionAsync(device::kCamera);
      co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); });
    } else if (Granted(device::kFineLocation) && Granted(device::kRecordAudio) && Granted(device::kCamera) &&
               Granted(device::kWriteExternalStorage)) {
      co_await platform::WaitForSeconds(1);
      co_await platform::WaitForSeconds(0.2);
    } else {
      co_await platform::WaitForSeconds(0.2);
    }
  }
}

platform::Routine Permissions::RequestPermissioniOS() {
  findWebCams();
  // The platform's camera authorisation is the camera permission of the device layer.
  const auto request = Service().RequestUserPermissionAsync(device::kCamera);
  co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); });
  if (request->Granted())
    platform::Debug::Log("webcam found");
  else
    UIManager::Instance().ShowInternetPop("Camera access is necessary for AR Experience");
}

void Permissions::findWebCams() {
  for (const std::string& name : CameraNames()) platform::Debug::Log("Name: " + name);
}

}  // namespace app
