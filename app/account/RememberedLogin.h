#pragma once
// The login remembered on the device between runs: "REMEMBER" and "ID" in the stored
// settings, the password only in the protected credential store, never in the settings.
#include <optional>
#include <string>

#include "platform/engine/Result.h"
#include "platform/engine/Task.h"

namespace app {

class RememberedLogin {
 public:
  // 1: remember the login and log in by itself at start; 0 (also when unset): do not.
  static int Remember();
  static void SetRemember(int value);
  static std::string Id();
  static void SetId(const std::string& value);
  static void ForgetId();
  // The key store can take seconds to answer (a locked or hung service), so the password is
  // read and written in the background. Without a credential store it is simply not kept.
  static platform::Task<std::optional<std::string>> Password();
  static platform::Task<platform::Result<void>> SetPassword(std::string value);
  static platform::Task<platform::Result<void>> ForgetPassword();
};

}  // namespace app
