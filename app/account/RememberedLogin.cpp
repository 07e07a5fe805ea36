#include "app/account/RememberedLogin.h"

#include "platform/engine/Debug.h"
#include "platform/storage/Storage.h"

namespace app {

using platform::storage::Storage;

namespace {
constexpr const char* kRememberKey = "REMEMBER";
constexpr const char* kIdKey = "ID";
constexpr const char* kPasswordKey = "PASSWORD";
}  // namespace

int RememberedLogin::Remember() { return Storage::Settings().GetInt(kRememberKey, 0); }
void RememberedLogin::SetRemember(int value) { Storage::Settings().SetInt(kRememberKey, value); }
std::string RememberedLogin::Id() { return Storage::Settings().GetString(kIdKey); }
void RememberedLogin::SetId(const std::string& value) { Storage::Settings().SetString(kIdKey, value); }

std::string RememberedLogin::Password() { return Storage::Credentials().Lookup(kPasswordKey).value_or(std::string()); }

void RememberedLogin::SetPassword(const std::string& value) {
  const auto result = Storage::Credentials().Store(kPasswordKey, value);
  if (!result) platform::Debug::LogError("The password cannot be remembered: " + result.error);
}

}  // namespace app
