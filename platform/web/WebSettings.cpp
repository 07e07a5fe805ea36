/*
 * Keeps one settings value for the whole process, with a mutex held around every read and write.
 */
#include "platform/web/WebSettings.h"

#include <mutex>

namespace platform::web {
namespace {

std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

WebSettings& CurrentSettings() {
  static WebSettings settings;
  return settings;
}

}  // namespace

void SetWebSettings(const WebSettings& settings) {
  std::lock_guard lock(SettingsMutex());
  CurrentSettings() = settings;
}

// Returns a copy, so later changes don't reach it.
WebSettings GetWebSettings() {
  std::lock_guard lock(SettingsMutex());
  return CurrentSettings();
}

}  // namespace platform::web
