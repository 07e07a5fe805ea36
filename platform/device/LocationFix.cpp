/*
 * Names a status through a switch without a default, so compilers can warn about an unhandled
 * enumerator; values outside the enum give "Unknown".
 */
#include "platform/device/LocationFix.h"

namespace platform::device {

std::string ToString(LocationServiceStatus status) {
  switch (status) {
    case LocationServiceStatus::Stopped:
      return "Stopped";
    case LocationServiceStatus::Initializing:
      return "Initializing";
    case LocationServiceStatus::Running:
      return "Running";
    case LocationServiceStatus::Failed:
      return "Failed";
  }
  return "Unknown";
}

}  // namespace platform::device
