#pragma once
// The login remembered on the device between runs: "REMEMBER" and "ID" in the stored
// settings, the password only in the protected credential store, never in the settings.
#include <string>

namespace app {

class RememberedLogin {
 public:
  // 1: remember the login and log in by itself at start; 0 (also when unset): do not.
  static int Remember();
  static void SetRemember(int value);
  static std::string Id();
  static void SetId(const std::string& value);
  static std::string Password();
  // Without a credential store the password is simply not kept (and that is logged).
  static void SetPassword(const std::string& value);
};

}  // namespace app
