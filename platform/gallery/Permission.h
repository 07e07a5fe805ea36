#pragma once
// The answer to "may the app read the user's pictures?", as the gallery picker reports it.
#include <string_view>

namespace platform::gallery {

enum class Permission : int {
  Denied = 0,
  Granted = 1,
  ShouldAsk = 2,
};

constexpr std::string_view ToString(Permission permission) {
  switch (permission) {
    case Permission::Denied:
      return "Denied";
    case Permission::Granted:
      return "Granted";
    case Permission::ShouldAsk:
      return "ShouldAsk";
  }
  return "Unknown";
}

}  // namespace platform::gallery
