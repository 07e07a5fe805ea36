/*
 * Keeps the one device in a function-local static built on first use; Reset destroys it,
 * invalidating references from Current().
 */
#include "platform/device/Device.h"

#include <memory>

namespace platform::device {
namespace {
std::unique_ptr<Device>& Slot() {
  static std::unique_ptr<Device> device = std::make_unique<Device>();
  return device;
}
}  // namespace

Device& Device::Current() { return *Slot(); }
void Device::Reset() { Slot() = std::make_unique<Device>(); }

}  // namespace platform::device
